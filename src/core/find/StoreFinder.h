// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace qb {

// A message store found below a folder: its path and the name of the
// identity folder it belongs to (the folder that holds "Message Store").
struct FoundStore {
    std::string path;
    std::string identity;
};

// What the folder named as STORE_DIR is.
struct StoreSearch {
    enum class Kind {
        Store,        // it holds Containers.db
        Missing,      // there is no folder there
        NotAStore,    // a folder without Containers.db and without stores below it
        HoldsStores,  // IncrediMail's data folder, its Identities folder or an identity: `stores`
    };
    Kind kind = Kind::Missing;
    std::vector<FoundStore> stores;  // sorted by path
};

// Looks at `folder` without opening or creating anything in it: a store, or
// the "Message Store" folders with a Containers.db a few levels below it.
// Links below `folder` are not followed.
StoreSearch SearchStores(const std::string& folder);

// The identity a store folder belongs to: the name of the folder above it
// when it is IncrediMail's "Message Store", else its own name.
std::string IdentityOfStore(const std::string& storeFolder);

// What a store folder holds and where IncrediMail keeps one, for a person who
// named the wrong folder.
std::string StoreFolderHelp();

}  // namespace qb
