// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "common/Sha256.h"

namespace qb {

// What Thunderbird's copy of a message holds beyond the message itself, in
// one place for the code that writes it and the code that checks it.

// The header line that Thunderbird keeps at the top of a message in a local
// folder: the message's flags in hex, 0001 "read". Without it Thunderbird
// shows the message as new and unread, in the mbox store and in the Maildir
// store alike (which ignores the flags in a file's name).
inline constexpr std::string_view kThunderbirdReadStatus = "X-Mozilla-Status: 0001\r\n";

// Thunderbird's copy of a prepared message (the bytes of its .eml file), as
// Thunderbird reads it back from the profile: the status line, then the
// prepared bytes unchanged, CR LF line ends and all. In the mbox store it
// stands behind a "From " line, with mboxrd quoting, and an empty line after
// it, which Thunderbird takes off again; in the Maildir store it is the file.
std::string ThunderbirdCopy(std::string_view prepared);

// Whether a line (with its line end or without) is one of the status fields
// that Thunderbird keeps at the top of a message in a local folder and
// rewrites as the user marks it: X-Mozilla-Status, X-Mozilla-Status2 (both
// rewritten in place) and X-Mozilla-Keys (added when it compacts a folder).
bool IsThunderbirdStatusLine(std::string_view line);

// Whether a line is an X-Mozilla-Status line whose flags say "expunged":
// Thunderbird deleted the message from an mbox folder and shows it no more,
// though its bytes stay in the file until the folder is compacted.
bool IsThunderbirdExpungedStatus(std::string_view line);

// The bytes at the start of `message` that are status lines
// (IsThunderbirdStatusLine), each whole with its line end.
std::size_t ThunderbirdStatusLength(std::string_view message);

// What a verification takes back of Thunderbird's copy of a prepared
// message: the copy without the status lines at its top, whatever Thunderbird
// has made of them (a message marked unread or starred is no damage), which
// is the prepared message without the status lines at its top (it has none,
// unless it once passed through Thunderbird).
ContentDigest ThunderbirdReadBackDigest(std::string_view prepared);

}  // namespace qb
