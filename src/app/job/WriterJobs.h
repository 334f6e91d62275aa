// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qb {

// The worker threads that write a file conversion unless a person says
// otherwise: 0, which the run into files makes the number that measures
// fastest where the files go (DefaultJobs of output/FileOutput.h: the
// processors, at most 8 on a disk, 4 on tmpfs). The console tool's default,
// and the assistant window's.
int DefaultWriterJobs();

}  // namespace qb
