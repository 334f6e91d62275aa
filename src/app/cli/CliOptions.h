// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "job/ImapTarget.h"
#include "output/FileOutput.h"

namespace qb {

// What the console tool was asked to do.
struct CliOptions {
    std::string storeDirectory;
    std::string destination;  // a folder, or nothing with --list
    FileOutput output;
    int pauseMs = 0;
    bool events = false;
    bool quiet = false;
    bool list = false;
    bool listProfiles = false;
    bool allIdentities = false;
    bool verify = false;
    bool verifyOnly = false;
    bool formatGiven = false;  // --format was given
    std::string reportPath;
    UploadSettings upload;
};

// The options, positionals and texts of `--help`, bound to `options`.
void DescribeOptions(CLI::App& app, CliOptions& options);

// Throws CLI::ParseError for what the options cannot say by themselves:
// STORE_DIR is needed unless --list-profiles is given, a DESTINATION unless
// --list or --list-profiles is.
void CheckOptions(const CLI::App& app, const CliOptions& options);

}  // namespace qb
