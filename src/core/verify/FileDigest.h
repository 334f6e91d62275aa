// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "common/Sha256.h"

namespace qb {

class FileSystem;

// The digest of every byte of the file at `path`, read through `buffer`
// (grown to a reading size when smaller); nothing when the file cannot be
// opened or read to its end.
std::optional<ContentDigest> FileDigest(const std::string& path, FileSystem& files, std::string& buffer);

}  // namespace qb
