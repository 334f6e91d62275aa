// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "support/StoreBuilder.h"
#include "support/TempDir.h"

namespace qb::test {

// A temporary directory with a store to build in "store" and an empty
// output directory "out", the setting of most tests of a run.
struct StoreDirs {
    StoreDirs() { MakeDirectory(outDir); }

    TempDir dir;
    std::string storeDir = dir / "store";
    std::string outDir = dir / "out";
    StoreBuilder builder{storeDir};
};

}  // namespace qb::test
