// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/RunFixture.h"

namespace qb {
namespace {

using test::PathExists;
using test::ReadFile;

// Spoils a finished store database and checks that the run ends with SQLite's own message, leaves
// whole files for the messages already done and releases what it held. The damage is a page
// overwritten with garbage, a file cut short, or an exclusive lock held by another process.
// Build() has to come before any damage, because the helpers look for known text in the finished
// file to choose the page.
constexpr std::size_t kPageSize = 4096;  // SQLite's default, which the builder keeps

// Overwrites database page `page` (counted from 1) with bytes that are no page.
void DamagePage(const std::string& path, std::size_t page) {
    // Opening for both reading and writing keeps the content; writing alone would empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>((page - 1) * kPageSize));
    const std::string garbage(kPageSize, '\x5a');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    // Also covers a failed open or seek, since the stream keeps its error state. A failure here
    // leaves only this helper, not the calling test.
    ASSERT_TRUE(file.good());
}

// The page that holds `bytes` first.
std::size_t PageHolding(const std::string& path, const std::string& bytes) {
    const std::string content = ReadFile(path);
    const auto at = content.find(bytes);
    // ASSERT macros work only in functions that return void, so this one throws, which fails the
    // test too.
    if (at == std::string::npos) throw std::runtime_error("not in the database: " + bytes);
    // Pages count from 1: text found at offset 9000 gives 9000 / 4096 = 2, so page 3.
    return at / kPageSize + 1;
}

class DamagedStoreTest : public test::RunFixture {
protected:
    std::vector<std::string> inbox{"Subject: one\n\nfirst\n", "Subject: two\n\nsecond\n"};

    // Inbox with two messages, then a mailbox whose container row lies on a
    // page of its own, behind rows of padding, so that only its lookup meets
    // that page.
    void BuildTwoMailboxes() {
        // The primary key gives SQLite an index on the text ID. Looking up "A" then does not scan
        // the table and so does not touch the page of "Z".
        builder.ContainersSchema("ContainerID TEXT PRIMARY KEY, FileName TEXT");
        builder.Container("A", "Inbox");
        // About 12000 bytes, close to three pages, between the two container rows.
        for (int k = 0; k < 12; ++k) builder.Container("P" + std::to_string(k), std::string(1000, 'p'));
        builder.Container("Z", "LaterBoxQ7");
        builder.Message("A", "one", inbox[0]).Message("A", "two", inbox[1]);
        builder.Message("Z", "late", "Subject: late\n");
        builder.Build();
    }
};

struct Damage {
    const char* name;
    // Which page: 1 is the file's header page; otherwise the page holding
    // these bytes.
    const char* pageHolding;
    const char* message;
    // Whether the run got as far as showing the store's version before it met the page.
    bool versionShown;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// Adds the parameter through WithParamInterface, because the fixture is a testing::Test already
// and TestWithParam would bring in a second one.
class DamagedPageTest : public DamagedStoreTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedPageTest, EndsTheRunWithSQLitesMessageBeforeAnyMessage) {
    builder.Container("1", "Inbox");
    // 200 subjects of up to 79 characters fill several pages, so that the page of row 150 is not
    // the table's first.
    for (int k = 0; k < 200; ++k)
        builder.Message("1", "padding subject " + std::to_string(k) + std::string(60, 's'), "x");
    builder.Build();
    const Damage& damage = GetParam();
    DamagePage(builder.DatabasePath(),
               *damage.pageHolding ? PageHolding(builder.DatabasePath(), damage.pageHolding) : 1);
    EXPECT_EQ(Convert(), damage.message);
    EXPECT_EQ(view.calls,
              damage.versionShown ? std::vector<std::string>{"ShowVersion 5.0"} : std::vector<std::string>{});
    EXPECT_FALSE(PathExists(outDir + "/Inbox"));
    ExpectReleased(false);
}

// The version is read before the headers, so only the damage among the header rows comes after
// ShowVersion. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Pages, DamagedPageTest,
    testing::Values(Damage{"HeaderPage", "", "file is not a database", false},
                    Damage{"VersionRows", "not the version", "database disk image is malformed", false},
                    Damage{"HeadersRows", "padding subject 150", "database disk image is malformed", true}),
    [](const auto& damage) { return std::string(damage.param.name); });

TEST_F(DamagedStoreTest, DamagedPageMetLateEndsTheRunWithTheMessagesSoFarWhole) {
    BuildTwoMailboxes();
    const std::size_t page = PageHolding(builder.DatabasePath(), "LaterBoxQ7");
    // On a shared page the lookup of Inbox would fail already, and nothing would be shown about
    // damage met late.
    ASSERT_NE(page, PageHolding(builder.DatabasePath(), "Inbox"));
    DamagePage(builder.DatabasePath(), page);
    EXPECT_EQ(Convert(), "database disk image is malformed");
    EXPECT_EQ(Done(), 2);
    ExpectCountedFilesComplete("Inbox", inbox);
    EXPECT_FALSE(PathExists(outDir + "/LaterBoxQ7"));
    ExpectReleased();
}

TEST_F(DamagedStoreTest, DatabaseCutShortEndsTheRunAtItsFirstQuery) {
    BuildTwoMailboxes();
    const auto size = std::filesystem::file_size(builder.DatabasePath());
    // The header still records the old page count, so SQLite finds the file too short as soon as
    // it reads from it.
    std::filesystem::resize_file(builder.DatabasePath(), size - kPageSize);
    EXPECT_EQ(Convert(), "database disk image is malformed");
    EXPECT_TRUE(view.calls.empty());
    ExpectReleased(false);
}

#ifndef _WIN32
// Another program that holds the store database's exclusive lock until it is
// told to let go. (A fork of this test: POSIX only.)
class LockingProcess {
public:
    // The child reports over one pipe whether it got the lock, then waits on the other until the
    // parent closes its end. If a pipe or the fork fails, Locked() stays false.
    explicit LockingProcess(const std::string& path) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        // The child must close its copy of the release pipe's writing end, or its read would never
        // see the end of the pipe.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3* db = nullptr;
            const bool locked = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            // Answers in either case, so the parent does not mistake a refused lock for a granted
            // one.
            const char answer = locked ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char ignored;
            (void)!::read(release[0], &ignored, 1);  // returns when the parent closes its end
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char answer = 'n';
        // Blocks until the child has tried the lock. If the child ends without answering, the read
        // returns 0 and the lock counts as not held.
        locked_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockingProcess() { Release(); }
    // A copy would close the same descriptor and wait for the same child again.
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

    bool Locked() const { return locked_; }
    // Waits for the child to exit, so the lock is gone on return. Resetting both members makes a
    // second call, such as the destructor's, do nothing.
    void Release() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

TEST_F(DamagedStoreTest, DatabaseLockedByAnotherProgramEndsTheRunAtOnce) {
    BuildTwoMailboxes();
    LockingProcess other(builder.DatabasePath());
    ASSERT_TRUE(other.Locked());
    EXPECT_EQ(Convert(), "database is locked");
    EXPECT_TRUE(view.calls.empty());
    ExpectReleased(false);
    other.Release();
    EXPECT_TRUE(test::DatabaseIsFree(builder.DatabasePath()));
    // Once the other program has let go, the same store converts.
    EXPECT_EQ(Convert(), "");
    // Two messages from Inbox and one from LaterBoxQ7.
    EXPECT_EQ(Done(), 3);
}
#endif

}  // namespace
}  // namespace qb
