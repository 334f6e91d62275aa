// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace qb {

// Faults of the file layer that tests inject where the machine cannot make
// them for real. Nothing in the program sets them; they are off until a test
// does, and a test resets them when it ends.
struct FileFaults {
    // Reads fail with "Stream read error" once this many more bytes have been
    // read, as a failing disk would (EIO).
    std::optional<std::int64_t> readableBytes;
    // Closing a written file reports lost bytes, as a network share or a full
    // quota may do only at close.
    bool closeFails = false;
};

FileFaults& InjectedFileFaults() noexcept;

}  // namespace qb
