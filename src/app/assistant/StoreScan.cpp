// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/StoreScan.h"

#include "assistant/PlainWords.h"
#include "common/ErrorText.h"
#include "find/StoresInPlaces.h"

namespace qb {

// Finds and measures stores, and words what goes wrong as a problem text instead of letting the
// error out. Judged and JudgeFolderNow do the work on the calling thread; StoreScan runs them as
// tasks on its two threads. Each task posts its result back as a queued call, which emits the
// signal on the object's own thread.
JudgedStore Judged(const FoundStore& store) {
    JudgedStore judged{store, {}, {}};
    if (const auto failure = ErrorTextOf([&] { judged.size = MeasureStore(store.path); }))
        judged.problem = UnreadableStoreText(*failure);
    return judged;
}

FolderJudgement JudgeFolderNow(const std::string& folder) {
    FolderJudgement judgement{folder, {}, {}};
    // An empty name is answered as a missing folder, without a search.
    if (folder.empty()) {
        judgement.problem = NoStoreText(folder, StoreSearch::Kind::Missing);
        return judgement;
    }
    const StoreSearch search = SearchStores(folder);
    if (search.kind == StoreSearch::Kind::Missing || search.kind == StoreSearch::Kind::NotAStore) {
        judgement.problem = NoStoreText(folder, search.kind);
        return judgement;
    }
    for (const FoundStore& store : search.stores) judgement.stores.push_back(Judged(store));
    return judgement;
}

StoreScan::StoreScan(QObject* parent) : QObject(parent) {}

StoreScan::~StoreScan() = default;

void StoreScan::SearchPlaces(std::vector<SearchPlace> places) {
    search_.Add([this, places = std::move(places)](const std::atomic<bool>& ending) {
        std::vector<JudgedStore> judged;
        // Nothing leaves a task: what cannot be searched is not found.
        ErrorTextOf([&] {
            for (const FoundStore& store : FindStoresInPlaces(places, [&] { return ending.load(); })) {
                // This leaves the inner function only; the call below is still posted, with the
                // stores judged so far.
                if (ending) return;
                judged.push_back(Judged(store));
            }
        });
        // Posted after a failed search too, with an empty list, so that the page stops saying it
        // is looking.
        QMetaObject::invokeMethod(
            this, [this, judged = std::move(judged)] { emit placesSearched(judged); }, Qt::QueuedConnection);
    });
}

void StoreScan::JudgeFolder(std::string folder, int ticket) {
    judge_.Add([this, folder = std::move(folder), ticket](const std::atomic<bool>&) {
        FolderJudgement judgement;
        if (const auto failure = ErrorTextOf([&] { judgement = JudgeFolderNow(folder); })) {
            // An error becomes an ordinary judgement with a problem, so the ticket still gets its
            // answer.
            judgement = FolderJudgement{folder, {}, UnreadableStoreText(*failure)};
        }
        QMetaObject::invokeMethod(
            this, [this, ticket, judgement = std::move(judgement)] { emit folderJudged(ticket, judgement); },
            Qt::QueuedConnection);
    });
}

}  // namespace qb
