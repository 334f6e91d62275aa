// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qb {

// SIGINT and SIGTERM ask the run to stop after the message being written.
// The first one only sets a flag; a second one ends the program at once.
void InstallStopSignals();
void RestoreStopSignals();
bool StopSignalled();

}  // namespace qb
