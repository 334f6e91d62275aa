// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace qb {

// UTF-16 code units as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string Utf8FromUtf16(const char16_t* units, std::size_t count);

}  // namespace qb
