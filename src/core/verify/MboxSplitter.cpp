// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/MboxSplitter.h"

#include <cstring>

namespace qb {
namespace {

bool StartsMessage(std::string_view line) { return line.substr(0, 5) == "From "; }

bool IsQuotedFrom(std::string_view line) {
    const std::size_t from = line.find_first_not_of('>');
    return from > 0 && from != std::string_view::npos && line.substr(from, 5) == "From ";
}

}  // namespace

void MboxSplitter::Feed(std::string_view bytes) {
    if (!unfinished_.empty()) {
        const void* end = std::memchr(bytes.data(), '\n', bytes.size());
        if (!end) {
            unfinished_.append(bytes);
            return;
        }
        const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - bytes.data()) + 1;
        unfinished_.append(bytes.substr(0, length));
        TakeLine(unfinished_);
        unfinished_.clear();
        bytes.remove_prefix(length);
    }
    unfinished_.assign(bytes.substr(TakeLines(bytes)));
}

std::size_t MboxSplitter::TakeLines(std::string_view text) {
    // Plain lines are hashed in stretches; only "From " lines and quoted ones
    // end a stretch.
    std::size_t stretch = 0;
    std::size_t at = 0;
    while (const void* found = std::memchr(text.data() + at, '\n', text.size() - at)) {
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
        const std::string_view line = text.substr(at, end - at);
        if (line[0] == 'F' || line[0] == '>' || atTop_) {
            if (StartsMessage(line) || IsQuotedFrom(line) || PassesOver(line)) {
                AddLines(text.substr(stretch, at - stretch));
                TakeLine(line);
                stretch = end;
            } else {
                atTop_ = false;
            }
        }
        at = end;
        if (at == text.size()) break;
    }
    AddLines(text.substr(stretch, at - stretch));
    return at;
}

void MboxSplitter::TakeLine(std::string_view line) {
    if (StartsMessage(line)) {
        EndMessage(!heldLineEnd_.empty() && heldLineEmpty_);
        inMessage_ = true;
        atTop_ = true;
    } else if (PassesOver(line)) {
        // Not the message's: the mail program's status of it.
        // The first of them is the one the mail program reads (a message of
        // its own may bring such lines of its past along).
        if (hides_ && !passedOver_ && hides_(line)) hidden_ = true;
        passedOver_ = true;
    } else if (IsQuotedFrom(line)) {
        atTop_ = false;
        AddLines(line.substr(1));
    } else {
        atTop_ = false;
        AddLines(line);
    }
}

void MboxSplitter::AddLines(std::string_view lines) {
    if (lines.empty() || !inMessage_) return;
    hash_.Add(heldLineEnd_);
    const bool crLfEnd = crLf_ && lines.size() > 1 && lines[lines.size() - 2] == '\r';
    heldLineEnd_ = crLfEnd ? "\r\n" : "\n";
    const std::size_t end = lines.size() - heldLineEnd_.size();
    hash_.Add(lines.substr(0, end));
    // A stretch starts at the start of a line: a line end alone is an empty line.
    heldLineEmpty_ = end == 0 || lines[end - 1] == '\n';
}

void MboxSplitter::EndMessage(bool separated) {
    if (!inMessage_) return;
    // Without the separator the held line end is the message's own.
    if (!separated) hash_.Add(heldLineEnd_);
    const ContentDigest digest = hash_.Finish();
    if (!hidden_) found_.push_back({0, digest, !separated});
    inMessage_ = false;
    atTop_ = false;
    passedOver_ = false;
    hidden_ = false;
    heldLineEnd_ = {};
    heldLineEmpty_ = false;
}

std::vector<FoundMessage> MboxSplitter::Finish() {
    if (!unfinished_.empty() && inMessage_) {
        // The file ends in the middle of a line.
        hash_.Add(heldLineEnd_);
        hash_.Add(unfinished_);
        heldLineEnd_ = {};
        EndMessage(false);
    } else {
        EndMessage(!heldLineEnd_.empty() && heldLineEmpty_);
    }
    unfinished_.clear();
    return std::move(found_);
}

}  // namespace qb
