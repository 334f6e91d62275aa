// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "assistant/TaskThread.h"
#include "find/StoreFinder.h"
#include "find/StoreMeasure.h"
#include "find/StorePlaces.h"

namespace qb {

// A store found or named, with what it holds or why it cannot be read.
struct JudgedStore {
    FoundStore store;
    StoreSize size;
    std::string problem;  // in plain words; empty when the store can be read
};

// What a folder named in the first step is: a store, a folder above stores
// (the IM folder, say), or neither.
struct FolderJudgement {
    std::string folder;
    std::vector<JudgedStore> stores;
    std::string problem;  // why it holds no store, when it holds none
};

// The first step's looking, off the window's thread: the search of the
// places, and the judgement of each folder a person names. Neither writes
// into a store (the databases are opened read-only) nor follows a link out
// of a folder searched. The answers come as signals on the window's thread;
// one that would arrive after the object has gone is dropped with it.
class StoreScan : public QObject {
    Q_OBJECT

public:
    explicit StoreScan(QObject* parent = nullptr);
    ~StoreScan() override;

    // Looks in the places; placesSearched follows.
    void SearchPlaces(std::vector<SearchPlace> places);
    // Judges the folder; folderJudged follows with the same ticket.
    void JudgeFolder(std::string folder, int ticket);

signals:
    void placesSearched(const std::vector<JudgedStore>& stores);
    void folderJudged(int ticket, const FolderJudgement& judgement);

private:
    // Each its own thread: a search of a large home folder does not hold up
    // the answer for a folder typed meanwhile. Destroyed, and so joined,
    // before anything they report to.
    TaskThread search_;
    TaskThread judge_;
};

// The store measured, or its problem in plain words.
JudgedStore Judged(const FoundStore& store);

// The folder judged as the first step shows it.
FolderJudgement JudgeFolderNow(const std::string& folder);

}  // namespace qb
