// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/RunAccount.h"
#include "verify/Verification.h"

namespace qb {

class FileSystem;

// One store's run, as the report tells it.
struct StoreRun {
    std::string storeDirectory;
    std::string destination;
    RunAccount account;
    // What reading the destination back found, when it was read back.
    std::optional<Verification> verification;
};

// What the whole invocation did, for `--report`.
struct RunReport {
    std::string tool = "quillbridge-cli";  // the program that ran
    std::string version;
    std::string format;
    std::string destination;
    // The destination was only verified: the runs wrote nothing.
    bool verifyOnly = false;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
    std::vector<StoreRun> runs;
};

// The report as JSON text. Names and subjects that are no UTF-8 are read as
// Windows-1252.
std::string ReportJson(const RunReport& report);

// Writes the JSON beside `path` and renames it into place, so that a reader
// never finds half a report. Throws Error "Unable to create file "<path>"" or
// "Stream write error".
void WriteReport(const std::string& path, const RunReport& report, FileSystem& files);

// A moment as ISO 8601 in UTC, "2026-12-21T03:40:00Z".
std::string UtcTimestamp(std::chrono::system_clock::time_point moment);

}  // namespace qb
