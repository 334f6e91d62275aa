// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The text with every byte outside printable ASCII, the blank, "%" and each
// byte of `alsoEncoded` written as %XX (upper-case hex): one word of a line
// or a URL that reads back as the same bytes.
std::string PercentEncoded(std::string_view text, std::string_view alsoEncoded = {});

// The bytes that %XX stand for, the rest as it stands; nothing when a "%" is
// not followed by two hex digits.
std::optional<std::string> PercentDecoded(std::string_view text);

}  // namespace qb
