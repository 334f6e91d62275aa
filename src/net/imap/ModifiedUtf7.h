// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::imap {

// Mailbox names as IMAP servers take them: printable ASCII stands for itself
// ("&" as "&-"), every other run of characters is UTF-16 in a base64 with
// "," for "/" between "&" and "-". Nothing when `utf8` is not UTF-8 (or
// holds a control character, which no mailbox name may).
std::optional<std::string> EncodeMailboxName(std::string_view utf8);

// The way back, for names the server lists. Nothing when `name` is not
// modified UTF-7 as a server must send it: a base64 run that does not end
// with "-", holds bits left over, a lone surrogate or a control character,
// or encodes characters that would stand for themselves.
std::optional<std::string> DecodeMailboxName(std::string_view name);

}  // namespace qb::imap
