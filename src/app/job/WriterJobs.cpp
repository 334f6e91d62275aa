// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/WriterJobs.h"

namespace qb {

// The destination's file system is known only when its files are written.
int DefaultWriterJobs() { return 0; }

}  // namespace qb
