// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace qb::bench {

// What one run of a program cost, as the system counted it.
struct ChildCost {
    int exitStatus = -1;  // the exit code, or -1 when a signal ended it
    double wallSeconds = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
    // The child's largest resident set. Linux counts in it the memory of the
    // calling process, which the child shares until it starts the program:
    // figures below the caller's own peak RSS say nothing.
    double peakRssMiB = 0;
};

// Runs the program with the arguments, standard output and error sent to
// /dev/null, and waits for it. Throws std::runtime_error when it cannot start.
ChildCost RunChild(const std::vector<std::string>& command);

// The value in the middle of the values (the mean of the two middle ones for
// an even count); 0 for none.
double Median(std::vector<double> values);

// The calling process's own peak RSS so far.
double OwnPeakRssMiB();

}  // namespace qb::bench
