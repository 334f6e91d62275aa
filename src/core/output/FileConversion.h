// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

#include "output/FileOutput.h"
#include "run/ConvertStore.h"

namespace qb {

// The run into files under `outputDirectory`, in the format and with the
// worker threads of `output`. Refuses an empty output directory text with an
// error notice; lets more than one job share the reads of `files`.
void ConvertStore(const StoreLayout& store, const std::string& outputDirectory, RunView& view,
                  StoreComponents& components, RunState& state, const FileOutput& output, FileSystem& files,
                  const RunOptions& options);

// The window's run, given the texts of its two directory fields: one .eml
// file per message, on the caller's thread, pausing `pause` after each.
void ConvertStore(const std::string& storeDirectory, const std::string& outputDirectory, RunView& view,
                  StoreComponents& components, RunState& state,
                  std::chrono::milliseconds pause = kDefaultPause);

}  // namespace qb
