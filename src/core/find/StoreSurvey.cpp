// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/StoreSurvey.h"

#include <cstdio>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "common/Error.h"
#include "common/Fnv1a.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"
#include "store/StoreComponents.h"

namespace qb {
namespace {

// The first 16 bytes of every SQLite 3 database file.
constexpr char kSqliteHeader[] = "SQLite format 3";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Refuses what is no database before SQLite is asked, so that the message
// can say what the file is.
void CheckDatabaseFile(const std::string& path, FileSystem& files) {
    if (!files.FileExists(path)) {
        throw Error("There is no store database " + Quoted(path) + ": a message store holds Containers.db");
    }
    InputFile file = files.OpenForReading(path);
    if (file.Size() == 0) {
        throw Error("The store database " + Quoted(path) +
                    " is empty (0 bytes): it holds no mail. An older version of Quillbridge may have left it "
                    "there when this folder was named as a store; it can be deleted.");
    }
    char header[sizeof kSqliteHeader] = {};
    const bool sqlite =
        file.Size() >= static_cast<std::int64_t>(sizeof header) &&
        (file.ReadExact(header, sizeof header), std::memcmp(header, kSqliteHeader, sizeof header) == 0);
    if (!sqlite) {
        throw Error(
            "The store database " + Quoted(path) +
            " is not an SQLite database, as IncrediMail's Containers.db is: the copy may be damaged, or "
            "the file is something else of that name. Copy the Message Store folder from the old PC "
            "again.");
    }
}

std::string Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Walks the header rows as a run does, looking each container up once for
// every run of its rows. The run's query, for the same rows, values and
// failures; of its columns only the three read here are kept.
void ReadRows(StoreComponents& db, StoreSurvey& survey) {
    StoreQuery& headers = db.qryHeaders;
    headers.OpenKeeping({"ContainerID", "MsgPos", "LightMsgSize"});
    survey.rows = headers.RowCount();
    Fnv1a fingerprint;
    std::unordered_map<std::string, std::size_t> placeOf;
    std::string containerId;
    std::string mailbox;
    const auto add = [&](const std::string& field) {
        fingerprint.Add(std::string_view(field.c_str(), field.size() + 1));
    };
    for (; !headers.PastLast(); headers.Next()) {
        const std::string id = headers.ReadText("ContainerID");
        if (id != containerId) {
            containerId = id;
            db.qryContainers.Close();
            db.qryContainers.SetParamText("C_ID", id);
            db.qryContainers.Open();
            mailbox = db.qryContainers.ReadText("FileName");
            db.qryContainers.Close();
            add(mailbox);
        }
        add(id);
        add(headers.ReadText("MsgPos"));
        add(headers.ReadText("LightMsgSize"));
        if (mailbox.empty()) {
            ++survey.rowsWithoutMailbox;
            continue;
        }
        const auto [place, added] = placeOf.try_emplace(mailbox, survey.mailboxes.size());
        if (added) survey.mailboxes.push_back({mailbox, 0});
        ++survey.mailboxes[place->second].messages;
    }
    survey.identity.fingerprint = Hex(fingerprint.Value());
}

}  // namespace

std::int32_t StoreSurvey::Messages() const noexcept {
    return std::accumulate(mailboxes.begin(), mailboxes.end(), 0,
                           [](std::int32_t sum, const Mailbox& mailbox) { return sum + mailbox.messages; });
}

StoreSurvey SurveyStore(const StoreLayout& store, FileSystem& files) {
    const std::string path = store.DatabasePath();
    CheckDatabaseFile(path, files);
    StoreSurvey survey;
    survey.identity.path = AbsolutePath(store.Directory());
    StoreComponents db;
    try {
        db.sqlIncrMDB.Connect(path, StoreConnection::Access::ReadOnly);
        // The version query finds a database that is no store (no table
        // CommonData) before the rows are read.
        db.qryCommonData.Open();
        ReadRows(db, survey);
        db.sqlIncrMDB.Disconnect();
    } catch (const Error& error) {
        db.sqlIncrMDB.Release();
        throw Error("The store database " + Quoted(path) + " cannot be read: " + error.message());
    }
    return survey;
}

}  // namespace qb
