// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "common/Error.h"
#include "files/FileLayer.h"
#include "output/FileOutput.h"
#include "support/OpenFiles.h"
#include "support/TempDir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qb {
namespace {

using test::TempDir;

// Runs the file layer against real temporary directories: long paths, handles held for the life of
// their object, opening without sharing, names that are no UTF-8, and the number of jobs a
// folder's file system is given. Files are made through OutputFile or the test helpers and then
// looked at through InputFile, FileExists or a second opener. Where a test needs one system, it
// skips itself on the others and is still reported there. The TempDir is declared before the files
// opened in it, so it is destroyed after their handles are closed.
TEST(FileLayerTest, PathsLongerThanWindowsPlainLimitWork) {
    TempDir dir;
    // Two levels of 150 bytes each: past Windows' 260 wherever the temporary
    // directory is.
    const std::string outer = std::string(150, 'a');
    const std::string inner = outer + "/" + std::string(150, 'b');
    const std::string file = dir / (inner + "/1.eml");
    // The outer level is made first because the inner one lies in it.
    ASSERT_TRUE(CreateDirectoryLevel(dir / outer));
    ASSERT_TRUE(CreateDirectoryLevel(dir / inner));
    EXPECT_TRUE(DirectoryExists(dir / inner));
    std::optional<OutputFile> out = OutputFile::Create(file);
    ASSERT_TRUE(out.has_value());
    out->WriteAll("long way");
    // Closed before the file is read: on Windows an output file is held without sharing, so
    // InputFile could not open it while this handle lives.
    out->Close();
    EXPECT_TRUE(FileExists(file));
    InputFile in(file);
    std::string bytes(static_cast<std::size_t>(in.Size()), '\0');
    in.ReadExact(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, "long way");
#ifdef _WIN32
    // rfind from position 0 can match only at the very start, so this asks for the prefix that
    // lifts the limit of 260. The short path below must come back without it.
    EXPECT_EQ(WidePath(file)->rfind(L"\\\\?\\", 0), 0u);
    EXPECT_EQ(*WidePath("C:\\short"), L"C:\\short");
#endif
}

TEST(FileLayerTest, OpenFileIsHeldUntilItsObjectGoes) {
    TempDir dir;
    const std::string path = dir / "Inbox.imm";
    test::WriteFile(path, "x");
    {
        // The inner block ends the object's life before the second check.
        const InputFile file(path);
        EXPECT_TRUE(test::HeldOpenByThisProcess(path));
    }
    EXPECT_FALSE(test::HeldOpenByThisProcess(path));
}

#ifdef _WIN32
// Whether another opener that grants every sharing can read the file: not
// while a handle without sharing is open on it.
bool OthersCanOpen(const std::string& path) {
    // This opener grants all sharing itself, so a refusal comes from the handle already open. The
    // path has to be valid UTF-8, as the result of WidePath is used unchecked.
    const HANDLE handle = CreateFileW(WidePath(path)->c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}
#endif

TEST(FileLayerTest, FilesAreOpenedWithoutSharingOnWindows) {
#ifndef _WIN32
    GTEST_SKIP() << "no sharing modes on this system";
#else
    TempDir dir;
    const std::string input = dir / "Inbox.imm";
    const std::string output = dir / "1.eml";
    test::WriteFile(input, "x");
    {
        const InputFile file(input);
        std::optional<OutputFile> eml = OutputFile::Create(output);
        ASSERT_TRUE(eml.has_value());
        EXPECT_FALSE(OthersCanOpen(input));
        EXPECT_FALSE(OthersCanOpen(output));
    }
    // The same probe now succeeds, so the refusals above came from the two handles and not from
    // missing files.
    EXPECT_TRUE(OthersCanOpen(input));
    EXPECT_TRUE(OthersCanOpen(output));
#endif
}

TEST(FileLayerTest, PathThatIsNoUtf8NamesNoFileOnWindows) {
#ifndef _WIN32
    GTEST_SKIP() << "a name is any bytes on this system";
#else
    TempDir dir;
    // The byte FF occurs in no UTF-8 sequence, so there is no wide path to hand to Windows.
    const std::string path = dir / "bad\xFF.imm";
    EXPECT_FALSE(WidePath(path).has_value());
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(CreateDirectoryLevel(path));
    EXPECT_FALSE(OutputFile::Create(path).has_value());
    try {
        InputFile file(path);
        FAIL() << "opened";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Unable to open file \"" + path + "\"");
    }
#endif
}

// The writers' default follows the file system the output goes to, also
// for a folder that is not made yet.
TEST(FileLayerTest, AFolderNotMadeYetLiesWhereItsNearestFolderLies) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file system in memory to tell";
#else
    // hardware_concurrency may give 0 when the count is unknown; the clamp turns that into 1 job.
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    if (LiesInMemory("/dev/shm")) {
        EXPECT_TRUE(LiesInMemory("/dev/shm/quillbridge-never-made/deeper"));
        EXPECT_EQ(DefaultJobs("/dev/shm/quillbridge-never-made"), std::clamp(processors, 1, kMostMemoryJobs));
    }
    TempDir dir;
    if (!LiesInMemory(dir.path())) {
        EXPECT_FALSE(LiesInMemory(dir / "not/made/yet"));
        EXPECT_EQ(DefaultJobs(dir / "out"), std::clamp(processors, 1, kMostDiskJobs));
    }
    // Reached last, so that whichever check could run has run; it holds only when neither block
    // above was entered.
    if (!LiesInMemory("/dev/shm") && LiesInMemory(dir.path()))
        GTEST_SKIP() << "no disk and no tmpfs to tell apart";
#endif
}

}  // namespace
}  // namespace qb
