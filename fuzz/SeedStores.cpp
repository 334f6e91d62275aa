// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed inputs of the whole-run fuzz target: small valid stores
// (SQLite pages of 512 bytes, so that each database is a few KiB) framed as
// the target reads them. Run it again after changing a seed:
//   build/bin/quillbridge-fuzz-seeds fuzz/corpus/convert_store
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Turns a table of small store descriptions into corpus files. For each seed, main has SQLite
// build a real database file in the corpus directory, takes its bytes back into memory, and then
// writes them once for each chosen output, framed with the mailbox text. The database is built
// once per seed, so the files of one seed differ only in their first byte. The positions and sizes
// in the rows are byte ranges of that seed's mailbox string, so the two must change together,
// except where a seed is meant to be wrong.
struct Row {
    std::string containerId;
    std::int64_t msgPos;
    std::int64_t size;
    std::string subject;
};

// The two column strings are pasted into CREATE TABLE, so whatever types they declare, they must
// define the columns the inserts name: ContainerID and FileName for containers; ContainerID,
// MsgPos, LightMsgSize and Subject for headers. Each container pair is ContainerID, then FileName.
struct Seed {
    std::string name;
    std::string headersColumns;
    std::string containersColumns;
    std::vector<std::pair<std::string, std::string>> containers;
    std::vector<Row> rows;
    std::string mailbox;  // the bytes of Inbox.imm
    // Run after the rows are inserted, so an UPDATE here reaches them.
    std::vector<std::string> moreSql = {};
    // Also written for every other output than the window's.
    bool everyOutput = false;
};

// A statement that fails ends the program, so no seed is written from a half-built database.
// SQLite may leave the message null, hence the fallback.
void Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), message ? message : "?");
        std::exit(1);
    }
}

// Makes an SQL string literal by doubling each single quote: it's becomes 'it''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

std::string DatabaseBytes(const Seed& seed, const std::filesystem::path& scratch) {
    const std::string path = (scratch / (seed.name + ".db")).string();
    // A file left by an interrupted run would already hold the tables, and CREATE TABLE would
    // fail.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
    Exec(db, "PRAGMA page_size = 512");
    Exec(db, "CREATE TABLE CommonData (CommonField TEXT, CommonValue TEXT)");
    Exec(db, "CREATE TABLE Containers (" + seed.containersColumns + ")");
    Exec(db, "CREATE TABLE Headers (" + seed.headersColumns + ")");
    Exec(db, "INSERT INTO CommonData VALUES ('Version', '5.0')");
    // Ids go in as text literals and the column's declared type decides what is stored: '7' in an
    // INTEGER column becomes the number 7, in a TEXT column it stays text.
    for (const auto& [id, name] : seed.containers) {
        Exec(db, "INSERT INTO Containers (ContainerID, FileName) VALUES (" + Quoted(id) + ", " +
                     Quoted(name) + ")");
    }
    for (const Row& row : seed.rows) {
        // Columns not named here stay NULL until moreSql sets them, apart from HeaderID, which
        // SQLite numbers itself as an INTEGER PRIMARY KEY.
        Exec(db, "INSERT INTO Headers (ContainerID, MsgPos, LightMsgSize, Subject) VALUES (" +
                     Quoted(row.containerId) + ", " + std::to_string(row.msgPos) + ", " +
                     std::to_string(row.size) + ", " + Quoted(row.subject) + ")");
    }
    for (const std::string& sql : seed.moreSql) Exec(db, sql);
    sqlite3_close(db);
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    return bytes;
}

// The output a seed's run writes, as the target's first byte chooses it:
// the byte modulo 3 is the format (eml, mbox, Maildir), the byte divided by
// 3, when odd, four jobs.
struct Output {
    const char* suffix;  // of the seed's file name
    std::uint8_t byte;
};
constexpr Output kWindowsOutput{"", 0};  // eml, one job: the window's run
// With byte 0 above, these cover each format with both job settings. For example 5 % 3 = 2 is
// Maildir, and 5 / 3 = 1 is odd, so four jobs.
constexpr Output kOtherOutputs[] = {
    {"-eml-jobs", 3}, {"-mbox", 1}, {"-mbox-jobs", 4}, {"-maildir", 2}, {"-maildir-jobs", 5},
};

// The database length follows the output byte as four bytes, lowest first, whatever the host's
// byte order: 3072 (0x0C00) is written 00 0C 00 00. The mailbox needs no length, as it takes all
// that remains.
std::string Framed(Output output, const std::string& database, const std::string& mailbox) {
    const auto length = static_cast<std::uint32_t>(database.size());
    std::string framed(1, static_cast<char>(output.byte));
    for (int shift = 0; shift < 32; shift += 8) framed += static_cast<char>((length >> shift) & 0xFF);
    return framed + database + mailbox;
}

std::vector<Seed> Seeds() {
    const std::string headers =
        "HeaderID INTEGER PRIMARY KEY, ContainerID TEXT, MsgPos INTEGER, "
        "LightMsgSize INTEGER, Subject TEXT";
    const std::string containers = "ContainerID TEXT, FileName TEXT";
    // The three messages end their lines with CR LF, LF and CR in turn, so a store holding all of
    // them mixes the three kinds of line break.
    const std::string first = "Subject: one\r\n\r\nfirst\r\n";
    const std::string second = "Subject: two\n\nX-Attachment: %ImFilePath%        a.txt\n";
    const std::string third = "Subject: three\r\rbare CR\r";
    // Each message starts where the one before it ends. The first is 23 bytes long, so p2 is 23
    // and the second message's size is p3 - p2.
    const auto p2 = static_cast<std::int64_t>(first.size());
    const auto p3 = p2 + static_cast<std::int64_t>(second.size());
    const auto end = p3 + static_cast<std::int64_t>(third.size());
    // Seeds that stop after the mailbox get no extra SQL and only the window's output. In "faults"
    // the mailbox is the 23 bytes of the first message, so position 3 with size 9999 runs far past
    // its end, and {E} has no Containers row. SQLite does not enforce declared types, so
    // "every_kind" can store 70000 in a WORD and -40000 in a SMALLINT, both outside 16 bits, and
    // "bad_date" can store 29 February of 2023, which is no leap year.
    return {
        {"plain",
         headers,
         containers,
         {{"{A}", "Inbox"}},
         {{"{A}", 0, p2, "one"}, {"{A}", p2, p3 - p2, "two"}, {"{A}", p3, end - p3, "three"}},
         first + second + third,
         {},
         true},
        // Two containers of one mailbox file, another between them: the
        // mailbox's file or folder is written to again.
        {"mailbox_again",
         headers,
         containers,
         {{"{A}", "Inbox"}, {"{B}", "Sent"}, {"{C}", "Inbox"}},
         {{"{A}", 0, p2, "one"}, {"{B}", 0, p2, "one sent"}, {"{C}", p2, p3 - p2, "two"}},
         first + second,
         {},
         true},
        {"faults",
         headers,
         containers,
         {{"{A}", "Inbox"}, {"{B}", "Sent"}, {"{C}", ""}, {"{D}", "../Inbox"}},
         {{"{A}", 0, p2, "one"},
          {"{A}", 3, 9999, "past the end"},
          {"{A}", 4, -1, "negative size"},
          {"{A}", 5, 0, "empty"},
          {"{B}", 0, 5, "no mailbox file"},
          {"{C}", 0, 5, "no name"},
          {"{D}", 0, 5, "leaves the store"},
          {"{E}", 0, 5, "no container"}},
         first,
         {},
         true},
        {"negative_position",
         headers,
         containers,
         {{"{A}", "Inbox"}},
         {{"{A}", -5, 3, "before the start"}, {"{A}", 0, p2, "one"}},
         first},
        {"declared_types",
         "ContainerID INTEGER, MsgPos VARCHAR(12), LightMsgSize NUMERIC(10,2), Subject",
         "ContainerID INTEGER, FileName VARCHAR(5)",
         {{"7", "Inbox"}},
         {{"7", 0, p2, "one"}, {"7", p2, p3 - p2, "two"}},
         first + second},
        {"empty", headers, containers, {}, {}, ""},
        // Every column kind, so that the reading of each is within reach.
        {"every_kind",
         "ContainerID NCHAR(8), MsgPos FLOAT, LightMsgSize DECIMAL(20,6), Subject NVARCHAR(30), "
         "D DATE, T TIME, DT DATETIME, B BOOLEAN, W WORD, S SMALLINT, L LARGEINT, C CURRENCY, "
         "X NCLOB, Y BLOB, Z CLOB, N NUMERIC(8,2)",
         "ContainerID NVARCHAR(10), FileName NCLOB",
         {{"k", "Inbox"}},
         {{"k", 0, p2, "one"}, {"k", p2, p3 - p2, "two"}},
         first + second,
         {"UPDATE Headers SET D = '2024-02-29', T = '13:45:07.250', DT = '1999-12-31 23:59:59', B = 1, "
          "W = 70000, S = -40000, L = 4294967312, C = 12.5, X = 'wide', Y = x'00ff', Z = 'long', N = 2.675",
          "UPDATE Headers SET MsgPos = 0.5, LightMsgSize = '23.5' WHERE Subject = 'one'"}},
        {"bad_date",
         "ContainerID TEXT, MsgPos INTEGER, LightMsgSize INTEGER, Subject TEXT, D DATE",
         containers,
         {{"{A}", "Inbox"}},
         {{"{A}", 0, p2, "one"}},
         first,
         {"UPDATE Headers SET D = '2023-02-29'"}},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    std::filesystem::create_directories(corpus);
    for (const Seed& seed : Seeds()) {
        // The corpus directory also serves as the scratch place; the .db file is removed again
        // before the seeds are written.
        const std::string database = DatabaseBytes(seed, corpus);
        std::vector<Output> outputs = {kWindowsOutput};
        if (seed.everyOutput)
            outputs.insert(outputs.end(), std::begin(kOtherOutputs), std::end(kOtherOutputs));
        for (const Output& output : outputs) {
            // Names depend only on the seed and the output, as in seed-plain-mbox-jobs, so a new
            // run overwrites the old files. A seed renamed or dropped from the table leaves its
            // earlier files behind.
            const std::string name = "seed-" + seed.name + output.suffix;
            const std::string bytes = Framed(output, database, seed.mailbox);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before its size is printed.
            std::ofstream((corpus / name).string(), std::ios::binary) << bytes;
            std::printf("%s: %zu bytes\n", name.c_str(), bytes.size());
        }
    }
    return 0;
}
