// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MailboxFiles.h"

#include <algorithm>
#include <filesystem>

#include "support/TempDir.h"

namespace qb::test {

// Turns mailbox files and directories into strings, lists and maps that a test can compare with
// what it expects. ReadMboxrd undoes the format to get the messages back, while MboxEntriesOf only
// cuts the file and changes no byte. For a directory that cannot be read, FileNamesIn gives an
// empty list but Tree throws.
std::vector<std::string> ReadMboxrd(const std::string& mbox, std::vector<std::string>* fromLines) {
    std::vector<std::string> messages;
    std::size_t at = 0;
    while (at < mbox.size()) {
        std::size_t end = mbox.find('\n', at);
        end = end == std::string::npos ? mbox.size() : end + 1;
        std::string line = mbox.substr(at, end - at);
        at = end;
        if (line.rfind("From ", 0) == 0) {
            if (!messages.empty()) messages.back().pop_back();  // the empty line before
            messages.emplace_back();
            if (fromLines) fromLines->push_back(line);
            continue;
        }
        const std::size_t from = line.find_first_not_of('>');
        // ">>From x" becomes ">From x", while "> From x" stays, as a space follows its ">". The
        // npos check covers a last line of nothing but ">".
        if (from > 0 && from != std::string::npos && line.compare(from, 5, "From ") == 0) line.erase(0, 1);
        // Lines ahead of the first "From " line belong to no message and are dropped.
        if (!messages.empty()) messages.back() += line;
    }
    if (!messages.empty() && !messages.back().empty()) messages.back().pop_back();
    return messages;
}

std::vector<std::string> MboxEntriesOf(const std::string& mbox, const std::string& lineEnd) {
    std::vector<std::string> entries;
    // Starts with the line end before it, so the words match only at the start of a line.
    const std::string separator = lineEnd + "From MAILER-DAEMON ";
    std::size_t start = 0;
    for (std::size_t next; (next = mbox.find(separator, start)) != std::string::npos;) {
        // That line end stays with the entry it closes, and the next search starts after it, so
        // the same separator is not found twice.
        entries.push_back(mbox.substr(start, next + lineEnd.size() - start));
        start = next + lineEnd.size();
    }
    // The rest is an entry too, so an empty file gives one empty entry.
    entries.push_back(mbox.substr(start));
    return entries;
}

std::string CrLfToLf(const std::string& text) {
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR right before an LF goes: "a\r\r\n" becomes "a\r\n".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
    }
    return lf;
}

std::vector<std::string> FileNamesIn(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(NativePath(directory), missing)) {
        names.push_back(Utf8Path(entry.path().filename()));
    }
    // Directory iteration has no set order.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> Tree(const std::string& directory) {
    std::map<std::string, std::string> tree;
    const std::filesystem::path root = NativePath(directory);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string relative = Utf8Path(std::filesystem::relative(entry.path(), root));
        std::replace(relative.begin(), relative.end(), '\\', '/');
        tree[relative] = entry.is_regular_file() ? ReadFile(Utf8Path(entry.path())) : "<folder>";
    }
    return tree;
}

}  // namespace qb::test
