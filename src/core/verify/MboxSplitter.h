// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/Sha256.h"
#include "convert/LfText.h"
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
//
// In an mbox of CR LF line ends (Thunderbird's) the empty line may be CR LF
// too; lines that `passOver` picks at the top of a message (a mail program's
// status lines, which it rewrites as the user marks the message) are left
// out of its digest, and a message whose first such line `hides` picks (the
// mail program deleted it and shows it no more) is left out altogether.
class MboxSplitter {
public:
    using LinePicker = bool (*)(std::string_view line);

    explicit MboxSplitter(MboxLineEnds ends = MboxLineEnds::Lf, LinePicker passOver = nullptr,
                          LinePicker hides = nullptr)
        : crLf_(ends == MboxLineEnds::CrLf), passOver_(passOver), hides_(hides) {}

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
    // A line at the top of the message that its digest leaves out.
    bool PassesOver(std::string_view line) const { return atTop_ && passOver_ && passOver_(line); }

    const bool crLf_;
    const LinePicker passOver_;
    const LinePicker hides_;
    std::string unfinished_;  // the start of a line whose end has not come yet
    std::vector<FoundMessage> found_;
    bool inMessage_ = false;
    bool atTop_ = false;       // no line of the message taken yet
    bool passedOver_ = false;  // a line of the message passed over
    bool hidden_ = false;      // the message is not to be yielded
    Sha256 hash_;
    // The last line end taken, not in hash_ yet ("\n" or "\r\n"; empty for
    // none), and whether it ended an empty line.
    std::string_view heldLineEnd_;
    bool heldLineEmpty_ = false;
};

}  // namespace qb
