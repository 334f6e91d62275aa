// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

#include "run/RunState.h"
#include "run/RunView.h"
#include "store/StoreComponents.h"

namespace qb {

// The pause after every written message, which sets the window's pace.
inline constexpr std::chrono::milliseconds kDefaultPause{50};

// The conversion run: every message of the store in `storeDirectory` written
// as an .eml file under `outputDirectory`, reported through `view`.
// Failures to open a mailbox file or to read a message become error lines;
// an unreachable message position ends the run with an error notice. Any
// other error (the database, writing a file) leaves ConvertStore unchanged,
// after the mailbox file, the version query and the connection are closed.
// Does nothing when a run is going already.
void ConvertStore(const std::string& storeDirectory, const std::string& outputDirectory, RunView& view,
                  StoreComponents& store, RunState& state, std::chrono::milliseconds pause = kDefaultPause);

}  // namespace qb
