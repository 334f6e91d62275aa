// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qb {

// What outlives a run: the two directories of the last run, each ending with
// the directory separator, and the stop flag. The window owns one; so does
// the console tool.
struct RunState {
    std::string IncDir;
    std::string OutputDir;
    bool StopRequested = false;
    // True while ConvertStore runs, so that a run is never started inside one.
    bool Running = false;
};

}  // namespace qb
