// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreGenerator.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace qb::bench {
namespace {

// Builds a synthetic mail store on disk: a SQLite database of mailboxes and message headers, one
// .imm file per mailbox, and attachment files. GenerateStore goes through the mailboxes, has
// MessageMaker compose each message, appends it to the mailbox file and records its position and
// size through Database, so that each header row points at the bytes just appended. The random
// choices come from one engine, so adding, dropping or reordering a draw changes everything
// generated after it. The tables and rows belong to one transaction, which the constructor of
// Database begins and Commit ends.
class Database {
public:
    explicit Database(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail("open");
        // Without a rollback journal or waits for the disk the inserts run fast, but a crash can
        // leave a damaged file. BEGIN spares a transaction per insert.
        Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
        Exec("CREATE TABLE CommonData (CommonField VARCHAR(50), CommonValue VARCHAR(255))");
        Exec(
            "CREATE TABLE Containers (ContainerID VARCHAR(40), ParentID VARCHAR(40), "
            "Label VARCHAR(255), FileName VARCHAR(255), Type INTEGER)");
        Exec(
            "CREATE TABLE Headers (HeaderID INTEGER PRIMARY KEY, ContainerID VARCHAR(40), "
            "MsgPos INTEGER, LightMsgSize INTEGER, Subject TEXT, Sender TEXT, MsgDate REAL, "
            "Flags INTEGER, Deleted INTEGER)");
        // Matches the order by ContainerID and MsgPos in which the baseline reads the rows.
        Exec("CREATE INDEX HeadersByContainer ON Headers (ContainerID, MsgPos)");
        Exec("INSERT INTO CommonData VALUES ('Version', '5.8')");
        Prepare("INSERT INTO Containers VALUES (?, '', ?, ?, 1)", &container_);
        // HeaderID is left out, so SQLite assigns it, as it does for an INTEGER PRIMARY KEY.
        Prepare(
            "INSERT INTO Headers (ContainerID, MsgPos, LightMsgSize, Subject, Sender, MsgDate, Flags, "
            "Deleted) VALUES (?, ?, ?, ?, ?, ?, 0, 0)",
            &header_);
    }
    ~Database() {
        // The statements go first, because sqlite3_close refuses to close a connection that still
        // has some. Finalizing a null statement does nothing.
        sqlite3_finalize(container_);
        sqlite3_finalize(header_);
        sqlite3_close(db_);
    }
    // The name serves as both Label and FileName, so it must equal the name of the .imm file
    // without its extension.
    void Container(const std::string& id, const std::string& name) {
        Text(container_, 1, id);
        Text(container_, 2, name);
        Text(container_, 3, name);
        Step(container_);
    }
    void Header(const std::string& id, std::int64_t pos, std::int64_t size, const std::string& subject,
                const std::string& sender, double date) {
        Text(header_, 1, id);
        sqlite3_bind_int64(header_, 2, pos);
        sqlite3_bind_int64(header_, 3, size);
        Text(header_, 4, subject);
        Text(header_, 5, sender);
        sqlite3_bind_double(header_, 6, date);
        Step(header_);
    }
    void Commit() { Exec("COMMIT"); }

private:
    void Fail(const char* what) const {
        // SQLite leaves the handle null when it cannot allocate one, and then there is no message
        // to ask for.
        throw std::runtime_error(std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "?"));
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    void Prepare(const char* sql, sqlite3_stmt** statement) {
        if (sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) != SQLITE_OK) Fail(sql);
    }
    static void Text(sqlite3_stmt* statement, int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may go away
        // before the step.
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) Fail("insert");
        // The statement must be reset before new values can be bound for the next row.
        sqlite3_reset(statement);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* container_ = nullptr;
    sqlite3_stmt* header_ = nullptr;
};

constexpr const char* kMailboxNames[] = {"Inbox",  "Sent Items", "Drafts",      "Deleted Items", "Work",
                                         "Family", "Receipts",   "Newsletters", "Travel",        "Archive"};
constexpr const char* kWords[] = {"meeting",  "tomorrow", "photos", "invoice", "garden",
                                  "holiday",  "report",   "thanks", "dinner",  "project",
                                  "weekend",  "question", "update", "family",  "train",
                                  "birthday", "letter",   "school", "recipe",  "concert"};

// Index 3 gives "Deleted Items" and index 23 gives "Deleted Items 3" (23 % 10 = 3, 23 / 10 + 1 =
// 3). The number keeps the names distinct, and with them the mailbox files.
std::string MailboxName(int index) {
    const int count = static_cast<int>(std::size(kMailboxNames));
    std::string name = kMailboxNames[index % count];
    if (index >= count) name += " " + std::to_string(index / count + 1);
    return name;
}

std::string ContainerId(int index) {
    char id[40];
    // Index 1 gives {5A000001-0000-4000-8000-000000000001}: 38 characters and the terminating
    // null, which fit in the 40.
    std::snprintf(id, sizeof id, "{%08X-0000-4000-8000-%012X}", 0x5A000000 + index, index);
    return id;
}

// Draws every random value from one engine. The engine's sequence is fixed by the C++ standard but
// the distributions' use of it is not, so a seed can give another store with another standard
// library.
class MessageMaker {
public:
    explicit MessageMaker(std::uint64_t seed) : random_(seed) {}

    double Chance() { return std::uniform_real_distribution<double>(0, 1)(random_); }
    // Both ends are included, which is why Words passes the array's size less one.
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
    }
    std::string Words(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i) text += ' ';
            text += kWords[Between(0, std::size(kWords) - 1)];
        }
        return text;
    }
    std::string Bytes(std::int64_t size) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (char& c : bytes) c = static_cast<char>(random_() & 0xFF);
        return bytes;
    }

    // A message of about `bodyBytes` bytes; with an attachment name, its
    // MIME part holds the store's placeholder line.
    std::string Message(const std::string& subject, std::int64_t bodyBytes, const std::string& attachment) {
        // About nine messages in ten end their lines with CR LF and the others with LF alone; one
        // message does not mix them.
        const char* br = Chance() < 0.9 ? "\r\n" : "\n";
        std::string text;
        text += "From: \"Sam Example\" <sam@mail.example>" + std::string(br);
        text += "To: <you@mail.example>" + std::string(br);
        text += "Subject: " + subject + br;
        text += "Date: Tue, 12 Mar 2013 10:15:00 +0100" + std::string(br);
        text += "MIME-Version: 1.0" + std::string(br);
        // Drawn even when there is no attachment, so the draws made here do not depend on that.
        const std::string boundary = "----=_Part_" + std::to_string(Between(100000, 999999));
        if (!attachment.empty()) {
            text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + br + br;
            text += "--" + boundary + br + "Content-Type: text/plain; charset=us-ascii" + br + br;
        } else {
            text += "Content-Type: text/plain; charset=us-ascii" + std::string(br) + br;
        }
        while (static_cast<std::int64_t>(text.size()) < bodyBytes) text += Words(10) + br;
        // The text so far stops at the first line that reaches bodyBytes, so it can run over by
        // part of a line. The attachment part comes on top.
        if (!attachment.empty()) {
            text += "--" + boundary + br;
            text += "Content-Type: application/octet-stream; name=\"" + attachment + "\"" + br;
            text += "Content-Transfer-Encoding: base64" + std::string(br) + br;
            std::string placeholder = "X-Attachment-Path: %ImFilePath%";
            // The text before has 31 characters, so three spaces are added and the attachment's
            // name starts at offset 34 of the line.
            placeholder.resize(34, ' ');
            text += placeholder + attachment + br;
            text += "--" + boundary + "--" + br;
        }
        return text;
    }

private:
    std::mt19937_64 random_;
};

std::string DatabasePath(const std::string& directory) { return directory + "/Containers.db"; }

void Append(std::ofstream& file, const std::string& bytes) {
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write a mailbox file");
}

}  // namespace

GeneratedStore GenerateStore(const std::string& directory, const StoreShape& shape) {
    std::filesystem::create_directories(directory + "/Attachments");
    // The CREATE TABLE statements would fail on a database that already has these tables. Removing
    // a file that is not there is no error.
    std::filesystem::remove(DatabasePath(directory));
    Database db(DatabasePath(directory));
    MessageMaker maker(shape.seed);
    GeneratedStore made;

    for (int box = 0; box < shape.mailboxes; ++box) {
        const std::string id = ContainerId(box);
        const std::string name = MailboxName(box);
        db.Container(id, name);
        std::ofstream file(directory + "/" + name + ".imm", std::ios::binary | std::ios::trunc);
        // The remainder goes to the first mailboxes, one message each: 10 messages in 4 mailboxes
        // give 3, 3, 2 and 2. With no mailboxes the loop does not run, so nothing is divided by
        // zero.
        const std::int64_t count =
            shape.messages / shape.mailboxes + (box < shape.messages % shape.mailboxes ? 1 : 0);
        std::int64_t position = 0;
        for (std::int64_t n = 0; n < count; ++n) {
            // A gap moves the position of the next message but is not counted in mailboxBytes, so
            // a mailbox file can be larger than its share of that sum.
            if (maker.Chance() < shape.gapShare) {
                const std::string gap(static_cast<std::size_t>(maker.Between(1, 4096)), '\0');
                Append(file, gap);
                position += static_cast<std::int64_t>(gap.size());
            }
            // One draw picks the size class against cumulative limits. With the default shares a
            // value below 0.012 is large, one below 0.072 is medium and the rest are small, so
            // 0.05 gives a medium message.
            const double tier = maker.Chance();
            const std::int64_t body = tier < shape.largeShare ? maker.Between(1 << 20, 4 << 20)
                                      : tier < shape.largeShare + shape.mediumShare
                                          ? maker.Between(16 << 10, 512 << 10)
                                          : maker.Between(1024, 12288);
            std::string attachment;
            if (maker.Chance() < shape.attachmentShare) {
                // The count runs over the whole store, so the names stay unique across mailboxes
                // in the one Attachments folder.
                attachment = "att" + std::to_string(made.messages) + ".bin";
                const std::string bytes = maker.Bytes(maker.Between(2048, 131072 + 7));
                std::ofstream(directory + "/Attachments/" + attachment, std::ios::binary) << bytes;
                made.attachmentBytes += static_cast<std::int64_t>(bytes.size());
            }
            // The same subject goes into the message's header lines and into its database row.
            const std::string subject = maker.Words(4);
            const std::string message = maker.Message(subject, body, attachment);
            Append(file, message);
            const auto size = static_cast<std::int64_t>(message.size());
            // The date rises by 1/24 with each message and starts again in each mailbox: n = 12
            // gives 41345.5.
            db.Header(id, position, size, subject, "Sam Example", 41345.0 + static_cast<double>(n) / 24);
            // Moved on only after the row is stored, because the row needs the message's first
            // byte.
            position += size;
            made.mailboxBytes += size;
            made.largestMessage = std::max(made.largestMessage, size);
            ++made.messages;
        }
    }
    db.Commit();
    return made;
}

// The fixed seed gives the same sample at each run with the same library. With both size shares at
// 0 no draw falls below the limits, so every message is of the small class, and each mailbox gets
// 12 / 3 = 4.
GeneratedStore GenerateSampleStore(const std::string& directory) {
    StoreShape shape;
    shape.messages = 12;
    shape.mailboxes = 3;
    shape.seed = 2013;
    shape.attachmentShare = 0.25;
    shape.mediumShare = 0;
    shape.largeShare = 0;
    shape.gapShare = 0.1;
    return GenerateStore(directory, shape);
}

}  // namespace qb::bench
