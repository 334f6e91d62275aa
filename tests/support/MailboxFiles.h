// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qb::test {

// The messages of an mboxrd file, as a reader takes them back: split at the
// "From " lines, the empty line before each "From " line and at the end
// dropped, one ">" taken from each line that matches ^>+From . The "From "
// lines themselves come in `fromLines` when it is given.
std::vector<std::string> ReadMboxrd(const std::string& mbox, std::vector<std::string>* fromLines = nullptr);

// The entries of an mbox file that this program wrote, as they stand: each
// from its "From MAILER-DAEMON " line to the next, the lines ending in
// `lineEnd` ("\n", or "\r\n" in Thunderbird's). Together they are the file.
std::vector<std::string> MboxEntriesOf(const std::string& mbox, const std::string& lineEnd);

// The text with CR LF turned into LF.
std::string CrLfToLf(const std::string& text);

// The names of the files in a directory, sorted; none when it is missing.
std::vector<std::string> FileNamesIn(const std::string& directory);

// Every file and folder under a directory by its path below it, levels
// joined by "/", with the file's bytes or "<folder>".
std::map<std::string, std::string> Tree(const std::string& directory);

}  // namespace qb::test
