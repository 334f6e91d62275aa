// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace qb::bench {

// Where a run puts each message, or each mailbox's file.
enum class OutputLayout {
    EmlTree,  // <mailbox>/<number>.eml: the .eml format and the baseline
    Mbox,     // <mailbox>.mbox
    Maildir,  // <mailbox>/cur/<name>
    // In a Thunderbird profile's folder "IncrediMail.sbd", whose hidden
    // files (the conversion's record) count as neither:
    ThunderbirdMbox,     // <mailbox>
    ThunderbirdMaildir,  // <mailbox>/cur/<name>
};

struct OutputCount {
    std::int64_t files = 0;   // regular files where the layout puts them
    std::int64_t strays = 0;  // regular files anywhere else (a Maildir's tmp/, ...)
    std::int64_t bytes = 0;   // of both
};

// The regular files under `directory`, sorted by whether the layout puts
// files there. Throws std::filesystem::filesystem_error.
OutputCount CountOutput(const std::string& directory, OutputLayout layout);

}  // namespace qb::bench
