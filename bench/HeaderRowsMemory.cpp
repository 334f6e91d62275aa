// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeaderRowsMemory.h"

#include <malloc.h>

#include "store/StoreComponents.h"

namespace qb::bench {
namespace {

// Measures the heap that a query's rows hold as the difference between two readings of the
// allocator's counters, one just before the query opens and one just after.
std::int64_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // glibc counts large blocks that it maps directly in hblkhd, apart from uordblks, so both are
    // needed.
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

}  // namespace

std::int64_t HeaderRowsBytes(const std::string& storeDirectory) {
    StoreComponents store;
    store.sqlIncrMDB.Connect(storeDirectory + "/Containers.db");
    // Read after Connect, so that what the connection allocates is not counted as rows.
    const std::int64_t before = HeapInUse();
    store.qryHeaders.Open();
    const std::int64_t held = HeapInUse() - before;
    store.sqlIncrMDB.Disconnect();
    return held;
}

}  // namespace qb::bench
