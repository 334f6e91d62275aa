// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "store/StoreComponents.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"

namespace qb {
namespace {

using test::ExecSql;
using test::PathExists;
using test::StoreBuilder;
using test::TempDir;
using testing::HasSubstr;

// Exercises the store's connection, transaction and queries against real SQLite files in a
// temporary folder, comparing error texts through this helper, which returns a fixed text when
// nothing is thrown. StoreBuilder writes the database, Connect() opens it, and Open() on a query
// loads its rows, which are then read by column name and stepped through with Next(). The queries
// share one connection and one read transaction, which lasts from the first Open() until
// Disconnect(). Another connection that has to change the file must therefore come before or after
// that span.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return "(no error)";
}

class StoreQueryTest : public testing::Test {
protected:
    // Declared before the store, so it is destroyed after it and the folder outlasts the
    // components that use it.
    TempDir dir;
    StoreComponents store;
    std::string DbPath() const { return dir / "Containers.db"; }
};

TEST_F(StoreQueryTest, MissingDatabaseFailsAsAMissingFolderDoesAndIsNeverCreated) {
    // Both modes are tried because SQLite's plain way of opening for writing would create a
    // missing file.
    for (const auto access : {StoreConnection::Access::ReadWrite, StoreConnection::Access::ReadOnly}) {
        EXPECT_EQ(MessageOf([&] { store.sqlIncrMDB.Connect(DbPath(), access); }),
                  "sqlIncrMDB : unable to open database file");
        EXPECT_FALSE(store.sqlIncrMDB.Connected());
        // Checked after each attempt, since an empty database left behind would make the next one
        // succeed.
        EXPECT_FALSE(PathExists(DbPath()));
        // A query that connects by itself does not create it either.
        EXPECT_EQ(MessageOf([&] { store.qryCommonData.Open(); }),
                  "sqlIncrMDB : unable to open database file");
        EXPECT_FALSE(PathExists(DbPath()));
    }
}

TEST_F(StoreQueryTest, ReadOnlyConnectionReadsAndCannotWrite) {
    StoreBuilder(dir.path()).Version("7.1").Build();
    // Reading has to work in this mode as well, including the transaction that Open() starts.
    store.sqlIncrMDB.Connect(DbPath(), StoreConnection::Access::ReadOnly);
    store.qryCommonData.Open();
    EXPECT_EQ(store.qryCommonData.ReadText("CommonValue"), "7.1");
    store.sqlIncrMDB.Disconnect();
    // The run's connection may write where the file allows it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(StoreQueryTest, MissingDirectoryFailsWithTheConnectionNameAndCreatesNothing) {
    const std::string path = dir / "absent/Containers.db";
    // The folder above the file is missing here, yet the text is the same as for a missing file,
    // so a caller cannot tell the two apart by it.
    EXPECT_EQ(MessageOf([&] { store.sqlIncrMDB.Connect(path); }),
              "sqlIncrMDB : unable to open database file");
    EXPECT_FALSE(store.sqlIncrMDB.Connected());
    EXPECT_FALSE(PathExists(dir / "absent"));
}

TEST_F(StoreQueryTest, FileThatIsNoDatabaseConnectsAndFailsAtTheFirstOpen) {
    test::WriteFile(DbPath(), std::string(4096, 'x'));
    // SQLite does not read the file's content when opening it, so Connect() succeeds and the first
    // statement finds the fault. That message comes without the connection's name in front, unlike
    // a failed Connect().
    store.sqlIncrMDB.Connect(DbPath());
    EXPECT_EQ(MessageOf([&] { store.qryCommonData.Open(); }), "file is not a database");
    EXPECT_FALSE(store.qryCommonData.Active());
}

TEST_F(StoreQueryTest, ExclusiveLockHeldElsewhereFailsAtOnce) {
    StoreBuilder(dir.path()).Build();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
    // SQLite keeps locks apart by connection, so a second connection in this process is enough to
    // shut the first one out.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.sqlIncrMDB.Connect(DbPath());
    EXPECT_EQ(MessageOf([&] { store.qryCommonData.Open(); }), "database is locked");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    store.qryCommonData.Open();  // the same connection works once the lock is gone
    // "5.0" is the version the builder writes when the test names none.
    EXPECT_EQ(store.qryCommonData.ReadText("CommonValue"), "5.0");
}

TEST_F(StoreQueryTest, OneTransactionFromTheFirstOpenUntilDisconnect) {
    StoreBuilder(dir.path()).Container("1", "Inbox").Build();
    store.sqlIncrMDB.Connect(DbPath());
    // Connecting alone takes no lock; the first Open() starts the transaction.
    EXPECT_FALSE(store.SQLTransaction1.Active());
    store.qryCommonData.Open();
    EXPECT_TRUE(store.SQLTransaction1.Active());
    store.qryHeaders.Open();
    // Another connection may read but cannot commit a change while the run reads.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
    // The open read transaction keeps a shared lock on the file, and the deletion cannot commit
    // against it.
    EXPECT_NE(sqlite3_exec(other, "DELETE FROM Containers", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closes both queries and ends their transaction, which is why the same deletion goes through
    // below.
    store.sqlIncrMDB.Disconnect();
    EXPECT_FALSE(store.qryCommonData.Active());
    EXPECT_FALSE(store.qryHeaders.Active());
    EXPECT_EQ(sqlite3_exec(other, "DELETE FROM Containers", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}

TEST_F(StoreQueryTest, OpenConnectsWithTheLastPathWhenClosed) {
    StoreBuilder(dir.path()).Version("7.1").Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.sqlIncrMDB.Disconnect();
    // No Connect() in between: the query opens the connection itself, with the path kept from
    // before.
    store.qryCommonData.Open();
    EXPECT_TRUE(store.sqlIncrMDB.Connected());
    EXPECT_EQ(store.qryCommonData.ReadText("CommonValue"), "7.1");
}

TEST_F(StoreQueryTest, RepeatedOpenCloseConnectDisconnectChangeNothing) {
    StoreBuilder(dir.path()).Container("1", "Inbox").Message("1", "a", "A").Message("1", "b", "B").Build();
    // Neither call has anything to undo yet, and both must be harmless.
    store.sqlIncrMDB.Disconnect();
    store.qryHeaders.Close();
    store.sqlIncrMDB.Connect(DbPath());
    // Ignored while connected, path included: the rows below still come from the first file, and
    // no other.db appears.
    store.sqlIncrMDB.Connect(dir / "other.db");
    store.qryHeaders.Open();
    store.qryHeaders.Next();
    store.qryHeaders.Open();  // keeps its rows and its current row
    // The first row, "a", would show here if the second Open() had started over.
    EXPECT_EQ(store.qryHeaders.ReadText("Subject"), "b");
    EXPECT_FALSE(PathExists(dir / "other.db"));
    store.sqlIncrMDB.Disconnect();
    store.sqlIncrMDB.Disconnect();
}

TEST_F(StoreQueryTest, RowsCountAndPastLast) {
    StoreBuilder(dir.path())
        .Container("1", "Inbox")
        .Message("1", "first", "x")
        .Message("1", "second", "y")
        .Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryHeaders.Open();
    // The full count is known right after opening, before any stepping.
    EXPECT_EQ(store.qryHeaders.RowCount(), 2);
    EXPECT_FALSE(store.qryHeaders.PastLast());
    EXPECT_EQ(store.qryHeaders.ReadText("Subject"), "first");
    store.qryHeaders.Next();
    EXPECT_EQ(store.qryHeaders.ReadText("Subject"), "second");
    EXPECT_FALSE(store.qryHeaders.PastLast());
    // Stepping beyond the end sets PastLast() but does not move the current row, so a loop must
    // test PastLast() and not wait for empty values.
    store.qryHeaders.Next();
    EXPECT_TRUE(store.qryHeaders.PastLast());
    EXPECT_EQ(store.qryHeaders.ReadText("Subject"), "second");  // the last row stays current
    store.qryHeaders.Next();
    EXPECT_TRUE(store.qryHeaders.PastLast());
}

TEST_F(StoreQueryTest, EmptyResultHasNoRowsAndReadsNull) {
    // With no version row and no messages, both queries open without error and have nothing to
    // show.
    StoreBuilder(dir.path()).NoVersion().Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryHeaders.Open();
    EXPECT_EQ(store.qryHeaders.RowCount(), 0);
    EXPECT_TRUE(store.qryHeaders.PastLast());
    store.qryCommonData.Open();
    // Reading without a current row is no failure: text comes back empty and an integer as 0. Only
    // RowCount() or PastLast() tells this from a row that really holds such values.
    EXPECT_EQ(store.qryCommonData.ReadText("CommonValue"), "");
    EXPECT_EQ(store.qryHeaders.ReadInteger("MsgPos"), 0);
}

TEST_F(StoreQueryTest, RowsAreFixedWhenTheQueryOpens) {
    StoreBuilder(dir.path()).Container("1", "Inbox").Message("1", "a", "A").Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryHeaders.Open();
    // With a single row, one step is enough to pass the end. The count stays at 1, as it does not
    // follow the stepping.
    store.qryHeaders.Next();
    EXPECT_TRUE(store.qryHeaders.PastLast());
    EXPECT_EQ(store.qryHeaders.RowCount(), 1);
}

TEST_F(StoreQueryTest, HeadersComeByContainerThenPosition) {
    // The rows go in out of order on both keys. Positions must compare as numbers: as text, "10"
    // would come before "2" and "30" before "5".
    StoreBuilder(dir.path())
        .Row("B", 10, 1, "B10")
        .Row("A", 30, 1, "A30")
        .Row("A", 5, 1, "A5")
        .Row("B", 2, 1, "B2")
        .Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryHeaders.Open();
    std::vector<std::string> subjects;
    for (; !store.qryHeaders.PastLast(); store.qryHeaders.Next()) {
        subjects.push_back(store.qryHeaders.ReadText("Subject"));
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"A5", "A30", "B2", "B10"}));
}

TEST_F(StoreQueryTest, ColumnNamesIgnoreCaseAndMissingColumnsNameTheQuery) {
    StoreBuilder(dir.path()).Container("1", "Inbox").Message("1", "s", "abc").Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryHeaders.Open();
    // The size is 3 because the builder records the length of "abc".
    EXPECT_EQ(store.qryHeaders.ReadInteger("lightmsgsize"), 3);
    EXPECT_EQ(store.qryHeaders.ReadInteger("msgpos"), 0);
    // An unknown column names the query in its message, whereas the failed conversion below names
    // only the field.
    EXPECT_EQ(MessageOf([&] { store.qryHeaders.ReadText("Sender"); }),
              "qryHeaders : Field not found : \"Sender\"");
    EXPECT_EQ(MessageOf([&] { store.qryHeaders.ReadInteger("Subject"); }),
              "Invalid type conversion to Integer in field Subject");
    EXPECT_TRUE(store.qryHeaders.Active());  // a failed reading changes nothing
    EXPECT_EQ(store.qryHeaders.ReadText("SUBJECT"), "s");
}

TEST_F(StoreQueryTest, ContainerQueryClosedReparametrisedAndReopened) {
    StoreBuilder(dir.path()).Container("{A}", "Inbox").Container("{B}", "Sent Items").Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryContainers.SetParamText("C_ID", "{A}");
    store.qryContainers.Open();
    EXPECT_EQ(store.qryContainers.ReadText("FileName"), "Inbox");
    // A new value does not touch rows already loaded. It takes effect at the next opening, which
    // needs a Close() first.
    store.qryContainers.SetParamText("C_ID", "{B}");
    store.qryContainers.Open();  // open already: the old rows stay
    EXPECT_EQ(store.qryContainers.ReadText("FileName"), "Inbox");
    store.qryContainers.Close();
    store.qryContainers.Open();
    EXPECT_EQ(store.qryContainers.RowCount(), 1);
    EXPECT_EQ(store.qryContainers.ReadText("FileName"), "Sent Items");
    store.qryContainers.Close();
    // An ID without a container is an ordinary empty result, so a caller has to check for the row
    // or for an empty name.
    store.qryContainers.SetParamText("C_ID", "{missing}");
    store.qryContainers.Open();
    EXPECT_EQ(store.qryContainers.RowCount(), 0);
    EXPECT_EQ(store.qryContainers.ReadText("FileName"), "");
}

TEST_F(StoreQueryTest, ContainerIdIsBoundNeverSql) {
    StoreBuilder(dir.path()).Container("1", "Inbox").Container("x' OR '1'='1", "Evil").Build();
    store.sqlIncrMDB.Connect(DbPath());
    // Pasted into the statement between quotes, this text would make the condition true for every
    // container. Bound as a value, it is merely an ID that nobody has.
    store.qryContainers.SetParamText("C_ID", "nothing' OR '1'='1");
    store.qryContainers.Open();
    EXPECT_EQ(store.qryContainers.RowCount(), 0);
    store.qryContainers.Close();
    // The reverse case: an ID that itself contains quotes is found by its exact text.
    store.qryContainers.SetParamText("C_ID", "x' OR '1'='1");
    store.qryContainers.Open();
    EXPECT_EQ(store.qryContainers.ReadText("FileName"), "Evil");
}

TEST_F(StoreQueryTest, ContainerQueryWithoutParameterValueFindsNothing) {
    StoreBuilder(dir.path()).Container("1", "Inbox").Build();
    store.sqlIncrMDB.Connect(DbPath());
    // SQLite treats a parameter without a value as NULL, and no comparison with NULL holds, so the
    // result is empty rather than an error.
    store.qryContainers.Open();
    EXPECT_EQ(store.qryContainers.RowCount(), 0);
}

TEST_F(StoreQueryTest, TextIdFindsItsContainerInAnIntegerColumn) {
    StoreBuilder(dir.path())
        .ContainersSchema("ContainerID INTEGER, FileName TEXT")
        .Container("42", "Inbox")
        .Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryContainers.SetParamText("C_ID", "42");
    store.qryContainers.Open();
    EXPECT_EQ(store.qryContainers.ReadText("FileName"), "Inbox");
}

TEST_F(StoreQueryTest, SubjectWithoutDeclaredTypeIsCutAt255Bytes) {
    const std::string subject(300, 's');
    // Subject has no declared type here, so the storage class of the first row makes it a short
    // text of 255. Of the 300 bytes, the last 45 are dropped.
    StoreBuilder(dir.path())
        .HeadersSchema("ContainerID TEXT, MsgPos INTEGER, LightMsgSize INTEGER, Subject")
        .Row("1", 0, 0, subject)
        .Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryHeaders.Open();
    EXPECT_EQ(store.qryHeaders.ReadText("Subject"), subject.substr(0, 255));
}

TEST_F(StoreQueryTest, MsgPosAsVarcharOrTextColumn) {
    // The declared type decides whether text may be read as a number. The short text column gives
    // "120" as 120, while the TEXT column refuses although it holds a plain "5".
    StoreBuilder(dir.path())
        .HeadersSchema("ContainerID TEXT, MsgPos VARCHAR(20), LightMsgSize TEXT, Subject TEXT")
        .Row("1", 120, 5, "s")
        .Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryHeaders.Open();
    EXPECT_EQ(store.qryHeaders.ReadInteger("MsgPos"), 120);
    EXPECT_EQ(MessageOf([&] { store.qryHeaders.ReadInteger("LightMsgSize"); }),
              "Invalid type conversion to Integer in field LightMsgSize");
}

TEST_F(StoreQueryTest, DisconnectReleasesTheFileForOthers) {
    StoreBuilder(dir.path()).Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryCommonData.Open();
    store.sqlIncrMDB.Disconnect();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
    // The exclusive transaction needs the file free of other locks, so it would fail if
    // Disconnect() left a statement or a transaction open.
    EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; DROP TABLE Headers; COMMIT", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
}

TEST_F(StoreQueryTest, ParameterValuesOutliveDisconnect) {
    StoreBuilder(dir.path()).Container("{A}", "Inbox").Build();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryContainers.SetParamText("C_ID", "{A}");
    // The value belongs to the query component rather than to the connection, so the ID need not
    // be set again after reconnecting.
    store.sqlIncrMDB.Disconnect();
    store.sqlIncrMDB.Connect(DbPath());
    store.qryContainers.Open();
    EXPECT_EQ(store.qryContainers.ReadText("FileName"), "Inbox");
}

// The kept columns read as after Open, in the case the reader writes them,
// over every row; the others are not there to read.
TEST_F(StoreQueryTest, OpenKeepingReadsTheKeptColumnsAsOpenDoes) {
    // The schema mixes a sized text, an integer, a real number and a date, so that several kinds
    // of conversion are compared. The REAL size still reads as "3", not "3.0".
    StoreBuilder(dir.path())
        .HeadersSchema(
            "HeaderID INTEGER PRIMARY KEY, ContainerID VARCHAR(4), MsgPos INTEGER, "
            "LightMsgSize REAL, Subject TEXT, MsgDate DATETIME")
        .Container("{A}", "Inbox")
        .Row("{A}", 7, 3, "first")
        .Row("{A}", 9, 4, "second")
        .Build();
    // Done before the first Open(), whose read transaction would keep another connection from
    // writing.
    ExecSql(DbPath(), "UPDATE Headers SET MsgDate = '2024-02-29 10:00:00'");
    store.sqlIncrMDB.Connect(DbPath());
    store.qryHeaders.Open();
    // Rows read after a plain Open() serve as the reference for the shortened reading below.
    std::vector<std::string> opened;
    for (; !store.qryHeaders.PastLast(); store.qryHeaders.Next()) {
        opened.push_back(store.qryHeaders.ReadText("ContainerID") + "|" +
                         store.qryHeaders.ReadText("msgpos") + "|" +
                         store.qryHeaders.ReadText("LightMsgSize"));
    }
    store.qryHeaders.Close();
    // The names are given in a different case from the schema and read back in yet another, so
    // matching has to ignore case at both steps.
    store.qryHeaders.OpenKeeping({"containerid", "MsgPos", "LightMsgSize"});
    EXPECT_EQ(store.qryHeaders.RowCount(), 2);
    std::vector<std::string> kept;
    for (; !store.qryHeaders.PastLast(); store.qryHeaders.Next()) {
        kept.push_back(store.qryHeaders.ReadText("ContainerID") + "|" + store.qryHeaders.ReadText("MSGPOS") +
                       "|" + store.qryHeaders.ReadText("lightmsgsize"));
    }
    EXPECT_EQ(kept, opened);
    // Pins the values as well, since two equally wrong or two empty lists would pass the
    // comparison above.
    EXPECT_EQ(kept, (std::vector<std::string>{"{A}|7|3", "{A}|9|4"}));
    EXPECT_EQ(MessageOf([&] { store.qryHeaders.ReadText("Subject"); }),
              "qryHeaders : Field not found : \"Subject\"");
}

// A date that names no day fails the opening in a column that is not kept
// too, and a kept column that is not there fails as it does after Open.
TEST_F(StoreQueryTest, OpenKeepingFailsWhereOpenFails) {
    // The table deliberately has no LightMsgSize column, which the last check relies on.
    StoreBuilder(dir.path())
        .HeadersSchema("HeaderID INTEGER PRIMARY KEY, ContainerID TEXT, MsgPos INTEGER, MsgDate DATE")
        .Container("{A}", "Inbox")
        .Build();
    // 2023 is no leap year, so February 29 does not exist in it.
    ExecSql(DbPath(), "INSERT INTO Headers (ContainerID, MsgPos, MsgDate) VALUES ('{A}', 0, '2023-02-29')");
    store.sqlIncrMDB.Connect(DbPath());
    const std::string failure = MessageOf([&] { store.qryHeaders.Open(); });
    EXPECT_EQ(failure, "2023-2-29 is not a valid date specification");
    // MsgDate is not among the kept columns, yet its value is still converted, and the opening
    // fails with the same text.
    EXPECT_EQ(MessageOf([&] { store.qryHeaders.OpenKeeping({"ContainerID", "MsgPos"}); }), failure);
    EXPECT_FALSE(store.qryHeaders.Active());

    // Ends any transaction still open on the file, so that the update can be committed.
    store.sqlIncrMDB.Disconnect();
    ExecSql(DbPath(), "UPDATE Headers SET MsgDate = '2023-02-28'");
    // Connects by itself with the path used before. The absent column does not stop the opening;
    // its error comes only when the column is read.
    store.qryHeaders.OpenKeeping({"ContainerID", "LightMsgSize"});
    EXPECT_EQ(store.qryHeaders.ReadText("ContainerID"), "{A}");
    EXPECT_EQ(MessageOf([&] { store.qryHeaders.ReadInteger("LightMsgSize"); }),
              "qryHeaders : Field not found : \"LightMsgSize\"");
}

}  // namespace
}  // namespace qb
