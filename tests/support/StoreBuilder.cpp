// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/StoreBuilder.h"

#include <sqlite3.h>

#include <stdexcept>

#include "support/TempDir.h"

namespace qb::test {
namespace {

// Collects the contents of a store in memory and writes them to disk in one go. The chained
// setters touch no file; they fill lists and maps, and a message's offset is worked out from the
// mailbox bytes gathered so far, so the order of the calls matters. Build() then creates the
// database through a small SQLite wrapper that turns errors into exceptions, and writes the
// mailbox and attachment files after it.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + path + ": " + sqlite3_errmsg(db));
        }
    }
    ~Db() { sqlite3_close(db); }
    void Exec(const std::string& sql) const {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error("SQL failed: " + text + " in " + sql);
        }
    }
    // Binds every argument as text (or as an integer when it is one).
    void Insert(const std::string& sql, const std::vector<std::string>& texts,
                const std::vector<std::int64_t>& integers = {}) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("prepare failed: ") + sqlite3_errmsg(db));
        }
        // SQLite counts parameters from 1. The texts take the first places and the integers
        // follow, so the SQL must name its columns in that order.
        int index = 1;
        for (const std::string& text : texts) {
            sqlite3_bind_text64(statement, index++, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        for (std::int64_t value : integers) sqlite3_bind_int64(statement, index++, value);
        const int rc = sqlite3_step(statement);
        // Finalized before the result is checked, so that the throw leaves no statement open;
        // sqlite3_close would refuse while one was.
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("insert failed: ") + sqlite3_errmsg(db));
    }
};

}  // namespace

void ExecSql(const std::string& path, const std::string& sql) { Db(path).Exec(sql); }

// In the default Headers schema HeaderID is an INTEGER PRIMARY KEY, so SQLite numbers the rows
// itself when Build() leaves it out.
StoreBuilder::StoreBuilder(std::string directory)
    : directory_(std::move(directory)),
      headersSchema_(
          "HeaderID INTEGER PRIMARY KEY, ContainerID TEXT, MsgPos INTEGER, "
          "LightMsgSize INTEGER, Subject TEXT"),
      containersSchema_("ContainerID TEXT, FileName TEXT") {}

// Build() inserts ContainerID, Subject, MsgPos and LightMsgSize by name, so a replaced schema
// needs those columns once there are rows.
StoreBuilder& StoreBuilder::HeadersSchema(std::string columns) {
    headersSchema_ = std::move(columns);
    return *this;
}
StoreBuilder& StoreBuilder::ContainersSchema(std::string columns) {
    containersSchema_ = std::move(columns);
    return *this;
}
StoreBuilder& StoreBuilder::Version(std::string version) {
    version_ = std::move(version);
    return *this;
}
StoreBuilder& StoreBuilder::NoVersion() {
    version_.reset();
    return *this;
}
StoreBuilder& StoreBuilder::Container(std::string id, std::string fileName) {
    containers_.emplace_back(std::move(id), std::move(fileName));
    return *this;
}

// The container must have been added before; with a repeated id the last one's file is taken. An
// empty file name counts as unknown.
StoreBuilder& StoreBuilder::Message(std::string containerId, std::string subject, std::string bytes) {
    std::string fileName;
    for (const auto& [id, name] : containers_) {
        if (id == containerId) fileName = name;
    }
    if (fileName.empty()) throw std::logic_error("Message for an unknown container " + containerId);
    std::string& mailbox = mailboxes_[fileName];
    // The position is the mailbox's size before the append: after a first message of 22 bytes, the
    // first two rows hold MsgPos 0 and 22.
    rows_.push_back({std::move(containerId), static_cast<std::int64_t>(mailbox.size()),
                     static_cast<std::int64_t>(bytes.size()), std::move(subject)});
    mailbox += bytes;
    return *this;
}

StoreBuilder& StoreBuilder::Row(std::string containerId, std::int64_t msgPos, std::int64_t size,
                                std::string subject) {
    rows_.push_back({std::move(containerId), msgPos, size, std::move(subject)});
    return *this;
}

StoreBuilder& StoreBuilder::MailboxBytes(std::string fileName, std::string bytes) {
    mailboxes_[fileName] += bytes;
    return *this;
}

// A second attachment of the same name replaces the first, unlike MailboxBytes, which appends.
StoreBuilder& StoreBuilder::Attachment(std::string name, std::string bytes) {
    attachments_[std::move(name)] = std::move(bytes);
    return *this;
}

// Needs a directory without a built database: CREATE TABLE fails on a table that exists.
void StoreBuilder::Build() const {
    MakeDirectory(directory_);
    {
        const Db db(DatabasePath());
        // One transaction for all rows: an exception before COMMIT closes the database, which
        // rolls them back.
        db.Exec("BEGIN");
        db.Exec("CREATE TABLE CommonData (CommonField TEXT, CommonValue TEXT)");
        db.Exec("CREATE TABLE Containers (" + containersSchema_ + ")");
        db.Exec("CREATE TABLE Headers (" + headersSchema_ + ")");
        db.Insert("INSERT INTO CommonData VALUES ('Other', ?)", {"not the version"});
        if (version_) db.Insert("INSERT INTO CommonData VALUES ('Version', ?)", {*version_});
        for (const auto& [id, name] : containers_) {
            db.Insert("INSERT INTO Containers (ContainerID, FileName) VALUES (?, ?)", {id, name});
        }
        for (const Row_& row : rows_) {
            db.Insert("INSERT INTO Headers (ContainerID, Subject, MsgPos, LightMsgSize) VALUES (?, ?, ?, ?)",
                      {row.containerId, row.subject}, {row.msgPos, row.size});
        }
        db.Exec("COMMIT");
    }
    for (const auto& [name, bytes] : mailboxes_) WriteFile(directory_ + "/" + name + ".imm", bytes);
    if (!attachments_.empty()) MakeDirectory(directory_ + "/Attachments");
    for (const auto& [name, bytes] : attachments_) WriteFile(directory_ + "/Attachments/" + name, bytes);
}

}  // namespace qb::test
