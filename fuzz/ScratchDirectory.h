// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qb::fuzz {

// A directory of this process's own under the system's temporary directory,
// made on first use and removed with all it holds when the process exits.
// Fuzz targets that need files keep them there.
const std::string& ScratchDirectory();

// Writes `bytes` to `path`, replacing what was there.
void WriteBytes(const std::string& path, const char* bytes, std::size_t size);

}  // namespace qb::fuzz
