// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/Sha256.h"
#include "verify/DestinationReader.h"

namespace qb {

// Splits an mboxrd file into its messages as a mail reader does, fed its
// bytes in pieces of any size: a message begins after each line that begins
// with "From ", ends before the empty line that comes before the next such
// line (or the end of the file), and each of its lines that matches ^>+From
// loses one ">". Yields each message's digest, in order, numbered 0 (an mbox
// tells only their order). A message after which the file ends without that
// empty line, or in the middle of a line, is marked cut. Bytes before the
// first "From " line belong to no message.
class MboxSplitter {
public:
    void Feed(std::string_view bytes);
    // After the last piece: the messages found.
    std::vector<FoundMessage> Finish();

private:
    // Takes the whole lines of `text`; returns where its unfinished last
    // line begins.
    std::size_t TakeLines(std::string_view text);
    void TakeLine(std::string_view line);
    // Adds whole lines of message text, holding back the last line end,
    // which is the separator if a "From " line follows.
    void AddLines(std::string_view lines);
    void EndMessage(bool separated);

    std::string unfinished_;  // the start of a line whose end has not come yet
    std::vector<FoundMessage> found_;
    bool inMessage_ = false;
    Sha256 hash_;
    bool heldLineEnd_ = false;    // the last line end taken is not in hash_ yet
    bool heldLineEmpty_ = false;  // and it ended an empty line
};

}  // namespace qb
