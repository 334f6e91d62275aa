// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/DestinationReview.h"

#include <algorithm>
#include <array>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"

namespace qb {
namespace {

// What file browsers make in a folder that a person only looked into.
bool IsBrowserLitter(const std::string& name) {
    // The names stand in upper case because the searched name is raised first: "Thumbs.db" is
    // compared as "THUMBS.DB".
    constexpr std::array<std::string_view, 4> kLitter = {"DESKTOP.INI", "THUMBS.DB", ".DS_STORE",
                                                         ".DIRECTORY"};
    return std::find(kLitter.begin(), kLitter.end(), UpperAscii(name)) != kLitter.end();
}

bool IsSeparator(char c) { return c == '/' || c == kDirectorySeparator; }

// Windows' file names are the same in either case of their letters.
std::string Comparable(const std::string& path) {
#ifdef _WIN32
    return UpperAscii(path);
#else
    return path;
#endif
}

// True for the folder itself and for what lies below it. A common beginning is not enough:
// "/im/Store/out" lies in "/im/Store", but "/im/Store2" does not, since a "2" follows where a
// separator must.
bool LiesIn(const std::string& path, const std::string& folder) {
    const std::string inner = Comparable(path);
    const std::string outer = Comparable(folder);
    if (inner == outer) return true;
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           IsSeparator(inner[outer.size()]);
}

}  // namespace

// The verdict starts as Empty and changes only by what is found. Lying inside the store settles it
// before the folder is even listed; otherwise the names at its top are parted by who wrote them,
// and those lists decide.
DestinationReview ReviewDestination(const std::string& folder, const StoreIdentity& store, FileSystem& files,
                                    const std::vector<std::string>& alsoOurs) {
    DestinationReview review;
    if (!store.path.empty() && LiesIn(AbsolutePath(folder), store.path)) {
        review.verdict = DestinationReview::Verdict::InsideStore;
        return review;
    }
    const auto entries = ListDirectory(folder);
    if (!entries) return review;
    try {
        if (std::optional<ConversionRecord> record = ConversionRecord::Read(folder, files)) {
            review.record = std::move(*record);
        }
    } catch (const Error& error) {
        // The record stays empty here, so the loop below lists every name it does not skip as
        // foreign.
        review.damage = error.message();
    }
    const std::string recordName = ConversionRecord::kFileName;
    bool ours = false;
    for (const DirectoryEntry& entry : *entries) {
        if (entry.name == recordName || entry.name == recordName + ".writing" ||
            IsBrowserLitter(entry.name) ||
            std::find(alsoOurs.begin(), alsoOurs.end(), entry.name) != alsoOurs.end()) {
            continue;
        }
        const Conversion* owner = review.record.OwnerOf(entry.name);
        // Sameness goes by fingerprint, not by path: output made from this store before more mail
        // came in counts as another store's.
        if (owner && owner->store.SameStoreAs(store)) {
            ours = true;
        } else if (owner) {
            review.otherStores.push_back(entry.name);
            if (std::find(review.otherStorePaths.begin(), review.otherStorePaths.end(), owner->store.path) ==
                review.otherStorePaths.end()) {
                review.otherStorePaths.push_back(owner->store.path);
            }
        } else {
            review.foreign.push_back(entry.name);
        }
    }
    std::sort(review.foreign.begin(), review.foreign.end());
    std::sort(review.otherStores.begin(), review.otherStores.end());
    // One foreign name outweighs this store's own output: "Inbox" beside "notes.txt" is Occupied.
    // When only the record file is left, its mention of this store still gives Rerun; if it lists
    // other stores alone, the folder stays Empty.
    if (!review.damage.empty() || !review.foreign.empty() || !review.otherStores.empty()) {
        review.verdict = DestinationReview::Verdict::Occupied;
    } else if (ours || review.record.Find(store)) {
        review.verdict = DestinationReview::Verdict::Rerun;
    }
    return review;
}

}  // namespace qb
