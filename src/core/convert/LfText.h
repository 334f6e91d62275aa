// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/Sha256.h"

namespace qb {

// The text of a prepared message (every line ending in CR LF) with LF line
// ends, as mbox and Maildir files keep mail on Unix.
std::string WithLfLineEnds(std::string_view crLfText);

// Calls `block(text)` with the text of a prepared message in LF line ends,
// a stretch of whole lines of about `size` bytes at a time, so that a large
// message is never copied whole.
void ForEachLfBlock(std::string_view crLfText, std::size_t size,
                    const std::function<void(std::string_view)>& block);

// The line ends of an mbox file: LF, as mbox files on Unix keep mail, or the
// CR LF of the prepared message, as Thunderbird takes them too.
enum class MboxLineEnds { Lf, CrLf };

// One message of an mboxrd file: the "From " line with `asctimeDate` (as
// "Thu Mar  5 13:45:07 2024"), the `leadingLines` (whole lines ending in
// CR LF, put before the message's own header), the message's lines, each
// line that matches ^>*From  with one more ">" before it, and one empty line;
// every line ending in `ends`. With `readBack`, adds to it the message as a
// reader of mboxrd gets it back from the entry: the leading lines and the
// message's, each with its line end, without the added ">" and the empty
// line.
std::string MboxEntry(std::string_view crLfText, std::string_view asctimeDate,
                      MboxLineEnds ends = MboxLineEnds::Lf, std::string_view leadingLines = {},
                      Sha256* readBack = nullptr);

// The digest of the prepared message's text with LF line ends, as an mbox or
// Maildir reader gets it back.
ContentDigest LfDigest(std::string_view crLfText);

}  // namespace qb
