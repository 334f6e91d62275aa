// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

#include "output/ConversionRecord.h"
#include "output/FileOutput.h"
#include "run/ConvertStore.h"

namespace qb {

// What a run into files keeps in the folder's record of conversions
// (RecordingDestination): the record as the folder held it, and the store.
struct FileRecord {
    ConversionRecord record;
    StoreIdentity store;
};

// The run into files under `outputDirectory`, in the format and with the
// worker threads of `output`. Refuses an empty output directory text with an
// error notice; lets more than one job share the reads of `files`. With a
// `record` (and `options.account`, which tells how the run ended), the
// folder's record names the run's files from before they are made and, at
// the end, how far the run got.
void ConvertStore(const StoreLayout& store, const std::string& outputDirectory, RunView& view,
                  StoreComponents& components, RunState& state, const FileOutput& output, FileSystem& files,
                  const RunOptions& options, const FileRecord* record = nullptr);

// The window's run, given the texts of its two directory fields: one .eml
// file per message, on the caller's thread, pausing `pause` after each.
void ConvertStore(const std::string& storeDirectory, const std::string& outputDirectory, RunView& view,
                  StoreComponents& components, RunState& state,
                  std::chrono::milliseconds pause = kDefaultPause);

}  // namespace qb
