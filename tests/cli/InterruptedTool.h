// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace qb::test {

struct InterruptedRun {
    bool exited = false;  // by exit(), not by a signal
    int status = -1;      // its exit status
    std::string out;      // what it wrote to standard output
};

// The real console tool run with `args`, sent SIGINT once its standard
// output holds `after`, and waited for. POSIX only.
InterruptedRun RunToolInterruptedAfter(const std::vector<std::string>& args, const std::string& after);

}  // namespace qb::test
