// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliMain.h"

namespace qb::test {

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// The console tool run in this process, with its output streams caught.
inline CliResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), "quillbridge-cli");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    const int status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err, false);
    return {status, out.str(), err.str()};
}

}  // namespace qb::test
