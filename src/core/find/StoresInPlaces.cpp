// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/StoresInPlaces.h"

#include <algorithm>
#include <set>

#include "common/AsciiCase.h"
#include "files/FileLayer.h"
#include "files/PathNames.h"

namespace qb {
namespace {

// The folders of IncrediMail's tree that a person copies from the old PC.
bool IsIncrediMailFolderName(const std::string& name) {
    const std::string upper = UpperAscii(name);
    return upper == "IM" || upper == "IDENTITIES" || upper == "MESSAGE STORE";
}

class PlaceWalk {
public:
    explicit PlaceWalk(const std::function<bool()>& stopped) : stopped_(stopped) {}

    void Place(const SearchPlace& place) {
        if (!DirectoryExists(place.folder)) return;
        if (place.depth == 0) {
            Take(place.folder);
        } else {
            Below(place.folder, place.depth);
        }
    }

    std::vector<FoundStore> Found() && { return std::move(found_); }

private:
    bool Stopped() const { return stopped_ && stopped_(); }

    void Below(const std::string& folder, int levels) {
        if (Stopped()) return;
        auto entries = ListDirectory(folder);
        if (!entries) return;
        // In the order of their names, whatever order the disk keeps.
        std::sort(entries->begin(), entries->end(),
                  [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
        for (const DirectoryEntry& entry : *entries) {
            if (!entry.directory || entry.link) continue;
            const std::string path = WithTrailingSeparator(folder) + entry.name;
            if (IsIncrediMailFolderName(entry.name)) {
                Take(path);
            } else if (levels > 1) {
                Below(path, levels - 1);
            }
        }
    }

    void Take(const std::string& folder) {
        if (Stopped()) return;
        const StoreSearch search = SearchStores(folder);
        for (const FoundStore& store : search.stores) {
            // The same store may be reached twice: through a mount and the
            // home folder it is mounted in, say.
            if (seen_.insert(ResolvedPath(store.path).value_or(store.path)).second) found_.push_back(store);
        }
    }

    const std::function<bool()>& stopped_;
    std::set<std::string> seen_;
    std::vector<FoundStore> found_;
};

}  // namespace

std::vector<FoundStore> FindStoresInPlaces(const std::vector<SearchPlace>& places,
                                           const std::function<bool()>& stopped) {
    PlaceWalk walk(stopped);
    for (const SearchPlace& place : places) walk.Place(place);
    return std::move(walk).Found();
}

}  // namespace qb
