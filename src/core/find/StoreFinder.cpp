// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/StoreFinder.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "files/FileLayer.h"
#include "files/PathNames.h"

namespace qb {
namespace {

// IM\Identities\{GUID}\Message Store: three levels below IncrediMail's data
// folder, one more when the folder above it (Application Data) is named.
constexpr int kSearchDepth = 4;

bool HoldsDatabase(const std::string& folder) {
    return FileExists(WithTrailingSeparator(folder) + "Containers.db");
}

// Trailing separators go first, so "a/b/" gives "b". One character is kept, so "/" stays whole
// there and then gives an empty name.
std::string LastName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == kDirectorySeparator))
        trimmed.pop_back();
    const std::size_t separator = trimmed.find_last_of(std::string("/") + kDirectorySeparator);
    return separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
}

// `depth` is the number of levels still to be listed, this folder's entries being the first. From
// Application Data with 4, IM is met at 4, Identities at 3, the identity folder at 2 and Message
// Store at 1, where the search stops.
void Search(const std::string& folder, int depth, std::vector<FoundStore>& found) {
    const auto entries = ListDirectory(folder);
    // A folder that cannot be listed is passed over, and the search goes on with its siblings.
    if (!entries) return;
    for (const DirectoryEntry& entry : *entries) {
        // A link may lead out of the folder named, anywhere on the machine
        // (or round in a circle): only the folder's own tree is searched.
        if (!entry.directory || entry.link) continue;
        const std::string path = WithTrailingSeparator(folder) + entry.name;
        // A store is not searched any deeper, but a folder of that name without a database is
        // treated like any other.
        if (UpperAscii(entry.name) == "MESSAGE STORE" && HoldsDatabase(path)) {
            found.push_back({path, LastName(folder)});
        } else if (depth > 1) {
            Search(path, depth - 1, found);
        }
    }
}

}  // namespace

std::string IdentityOfStore(const std::string& storeFolder) {
    const std::string name = LastName(storeFolder);
    if (UpperAscii(name) != "MESSAGE STORE") return name;
    std::string parent = storeFolder;
    while (parent.size() > 1 && (parent.back() == '/' || parent.back() == kDirectorySeparator))
        parent.pop_back();
    const std::size_t separator = parent.find_last_of(std::string("/") + kDirectorySeparator);
    // With no named folder above, as in "Message Store" or "/Message Store", the store's own name
    // has to serve. Otherwise "/IM/Identities/{A}/Message Store/" gives "{A}".
    if (separator == std::string::npos || separator == 0) return name;
    return LastName(parent.substr(0, separator));
}

StoreSearch SearchStores(const std::string& folder) {
    StoreSearch search;
    // `kind` starts as Missing, so the untouched result already says that there is no folder.
    if (!DirectoryExists(folder)) return search;
    // The folder's own database is looked for first; when it is there, nothing below is searched
    // and the folder may have any name.
    if (HoldsDatabase(folder)) {
        search.kind = StoreSearch::Kind::Store;
        search.stores.push_back({folder, IdentityOfStore(folder)});
        return search;
    }
    Search(folder, kSearchDepth, search.stores);
    // Search collects stores in the order of the directory listings, so the order by path that the
    // result promises is made here.
    std::sort(search.stores.begin(), search.stores.end(),
              [](const FoundStore& a, const FoundStore& b) { return a.path < b.path; });
    search.kind = search.stores.empty() ? StoreSearch::Kind::NotAStore : StoreSearch::Kind::HoldsStores;
    return search;
}

std::string StoreFolderHelp() {
    return "STORE_DIR is IncrediMail's \"Message Store\" folder: it holds Containers.db, one .imm file for "
           "each\n"
           "mailbox and the Attachments folder. IncrediMail keeps one for each identity:\n"
           "  Windows XP:          C:\\Documents and Settings\\<user>\\Local Settings\\Application "
           "Data\\IM\\Identities\\{...}\\Message Store\n"
           "  Windows Vista to 11: C:\\Users\\<user>\\AppData\\Local\\IM\\Identities\\{...}\\Message Store\n"
           "Copy that folder from the old PC (with IncrediMail closed), or name IncrediMail's IM folder to "
           "list\n"
           "every store in it.\n";
}

}  // namespace qb
