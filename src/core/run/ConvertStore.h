// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

#include "output/Destination.h"
#include "output/FileOutput.h"
#include "run/RunAccount.h"
#include "run/RunState.h"
#include "run/RunView.h"
#include "store/StoreComponents.h"

namespace qb {

class FileSystem;

// The pause after every written message, which sets the window's pace.
inline constexpr std::chrono::milliseconds kDefaultPause{50};

struct RunOptions {
    std::chrono::milliseconds pause = kDefaultPause;
    // The file system the run goes through; its own when none is given.
    FileSystem* files = nullptr;
    // Filled with what became of every row, when given.
    RunAccount* account = nullptr;
};

// The conversion run: every message of the store in `storeDirectory` into
// `destination`, reported through `view`. Failures to open a mailbox file or
// to read a message become error lines, as do messages the destination
// refuses; an unreachable message position ends the run with an error
// notice. Any other error (the database, a message the destination fails to
// store) leaves ConvertStore unchanged, after the mailbox file, the version
// query and the connection are closed and the destination has taken back
// what it had not confirmed. Does nothing when a run is going already.
void ConvertStore(const std::string& storeDirectory, Destination& destination, RunView& view,
                  StoreComponents& store, RunState& state, const RunOptions& options);

// The same into files under `outputDirectory`, in the format and with the
// worker threads of `output`.
void ConvertStore(const std::string& storeDirectory, const std::string& outputDirectory, RunView& view,
                  StoreComponents& store, RunState& state, const FileOutput& output,
                  const RunOptions& options);

// The window's run: one .eml file per message, on the caller's thread.
void ConvertStore(const std::string& storeDirectory, const std::string& outputDirectory, RunView& view,
                  StoreComponents& store, RunState& state, std::chrono::milliseconds pause = kDefaultPause);

}  // namespace qb
