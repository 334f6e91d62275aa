// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qb {

// The worker threads that write a file conversion unless a person says
// otherwise: the processors, at most 8. The console tool's default, and the
// assistant window's.
int DefaultWriterJobs();

}  // namespace qb
