// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

#include "output/Destination.h"
#include "run/RunAccount.h"
#include "run/RunState.h"
#include "run/RunView.h"
#include "store/StoreComponents.h"

namespace qb {

class ExpectedMessages;
class FileSystem;
class StoreLayout;

// The pause after every written message, which sets the window's pace.
inline constexpr std::chrono::milliseconds kDefaultPause{50};

struct RunOptions {
    std::chrono::milliseconds pause = kDefaultPause;
    // Filled with what became of every row, when given.
    RunAccount* account = nullptr;
    // Given the number, subject and digest of every message counted as
    // written whose delivery carries a digest, when given.
    ExpectedMessages* expected = nullptr;
};

// The conversion run: every message of the store laid out in `store` into
// `destination`, reported through `view`, every file opened through
// `files`. Failures to open a mailbox file or to read a message become error
// lines, as do messages the destination refuses; an unreachable message
// position ends the run with an error notice. Any other error (the database,
// a message the destination fails to store) leaves ConvertStore unchanged,
// after the mailbox file, the version query and the connection are closed
// and the destination has taken back what it had not confirmed. Does nothing
// when a run is going already; refuses a store whose directory text was
// empty with an error notice.
void ConvertStore(const StoreLayout& store, Destination& destination, RunView& view,
                  StoreComponents& components, RunState& state, FileSystem& files, const RunOptions& options);

}  // namespace qb
