// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "output/ConversionRecord.h"

namespace qb {

class FileSystem;

// What a destination folder holds, seen before a conversion of a store is
// written into it, so that nothing that others put there, nor another
// store's output, is ever written over unasked.
struct DestinationReview {
    enum class Verdict {
        // Missing, empty, or holding only what file browsers leave behind
        // (desktop.ini, Thumbs.db, .DS_Store, .directory).
        Empty,
        // It holds this store's earlier conversion and nothing else: a run
        // replaces it.
        Rerun,
        // It holds what this program did not write (`foreign`), another
        // store's output (`otherStores`), or a record that cannot be read
        // (`damage`).
        Occupied,
        // It is the store folder or lies inside it.
        InsideStore,
    };
    Verdict verdict = Verdict::Empty;
    // What the record of the folder says; empty when it has none or it is
    // damaged.
    ConversionRecord record;
    // Occupied: the names at the top of the folder that no conversion wrote,
    // sorted; those that other stores' conversions wrote, and those stores'
    // folders; why the record cannot be read.
    std::vector<std::string> foreign;
    std::vector<std::string> otherStores;
    std::vector<std::string> otherStorePaths;
    std::string damage;
    // Rerun (and Occupied when the store's earlier conversion is there too):
    // that conversion, in `record`.
    const Conversion* Earlier(const StoreIdentity& store) const { return record.Find(store); }
};

// Looks at the folder and its record without changing anything: where the
// folder lies against the store (`store.path`, resolved), what stands at its
// top and who wrote it. `alsoOurs`: names at its top that the caller writes
// itself (the report). A folder that does not exist yet is Empty, also when
// its parents are missing.
DestinationReview ReviewDestination(const std::string& folder, const StoreIdentity& store, FileSystem& files,
                                    const std::vector<std::string>& alsoOurs = {});

}  // namespace qb
