// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace qb::bench {

// The heap bytes that the headers query takes when it opens on the store in
// `storeDirectory` and loads every row, as the conversion run opens it.
std::int64_t HeaderRowsBytes(const std::string& storeDirectory);

}  // namespace qb::bench
