// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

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

}  // namespace qb
