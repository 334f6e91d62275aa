// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/Sha256.h"

namespace qb {

class FileSystem;

// The digest of every byte of the file at `path`, read through `buffer`
// (grown to a reading size when smaller); nothing when the file cannot be
// opened or read to its end. With a `preamble`, the bytes at the file's start
// that it counts in the first read are left out.
std::optional<ContentDigest> FileDigest(const std::string& path, FileSystem& files, std::string& buffer,
                                        std::size_t (*preamble)(std::string_view start) = nullptr);

}  // namespace qb
