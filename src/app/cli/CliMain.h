// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

namespace qb {

// Exit statuses of quillbridge-cli.
enum ExitStatus : int {
    kExitClean = 0,       // no error line, notice or failure
    kExitErrorLines = 1,  // ended normally, with error lines
    kExitUsage = 2,
    kExitRunEnded = 3,     // an error or the error notice ended the run
    kExitDamaged = 4,      // a message verified is missing, differs or is there twice
    kExitSignalled = 130,  // a stop signal stopped the run
};

// The console tool: parses the options, runs the conversion with the
// console view and maps the outcome to the exit status. `terminal` tells
// whether `err` is a terminal, which shows the live progress display.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace qb
