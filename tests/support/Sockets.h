// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qb::test {

// Makes a Unix socket at `path`: it exists and is no directory, but nobody
// can open it as a file, which makes it a trap for code that must not touch
// it. Returns false where sockets cannot be made.
bool MakeUnopenableFile(const std::string& path);

}  // namespace qb::test
