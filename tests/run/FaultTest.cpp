// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/Base64Encoder.h"
#include "convert/EmbedAttachments.h"
#include "files/FileLayer.h"
#include "output/MaildirFormat.h"
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#include "support/RunFixture.h"

namespace qb {
namespace {

using test::PathExists;
using test::ReadFile;
using testing::ElementsAre;

using test::Placeholder;

// Runs whole conversions against storage that fails, and checks what the run reports, what it
// counts and what it leaves on disk. A test describes a store through `builder`, calls Build(),
// arranges the trouble and then calls Convert(). An empty string from Convert() means that no
// error ended the run, though error lines may still have gone to the view; Done() gives the
// messages counted. The trouble comes from the system itself, such as a 64 KiB tmpfs, from a hook
// that strikes between two messages, or from the limits in files.Faults().
std::vector<std::string> Messages(int count, std::size_t bytes) {
    std::vector<std::string> messages;
    for (int k = 0; k < count; ++k) {
        messages.push_back("Subject: " + std::to_string(k) + "\n\n" +
                           std::string(bytes, static_cast<char>('a' + k)));
    }
    return messages;
}

class FaultTest : public test::RunFixture {
protected:
    void AddMailbox(const std::string& id, const std::string& name,
                    const std::vector<std::string>& messages) {
        builder.Container(id, name);
        // The subject is the first ten characters, so message 3 is listed as "Subject: 3". With
        // twelve messages the subjects are not unique: 1, 10 and 11 all give "Subject: 1".
        for (const std::string& message : messages) builder.Message(id, message.substr(0, 10), message);
    }
};

// The kernel takes an id map in a single write, so a short write counts as a failure and is not
// continued.
bool WriteProcFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// A mount namespace of this process's own. Without the right to make one, a
// user namespace of its own brings that right, with this user as its root.
std::string EnterOwnMountNamespace() {
    // Enough for root or CAP_SYS_ADMIN, and leaves the user ids as they are.
    if (::unshare(CLONE_NEWNS) == 0) return "";
    // Both ids are read before the unshare: in a new user namespace without a map they would read
    // as the overflow id, and the maps below would name the wrong user.
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    // With both flags in one call the user namespace is made first and owns the mount namespace,
    // which is what gives the right to mount in it. The kernel refuses this to a process with more
    // than one thread.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return std::string("no mount namespace: ") + std::strerror(errno);
    }
    // The order matters: without privileges in the parent namespace, gid_map can be written only
    // after setgroups is denied. For user 1000 the uid map reads "0 1000 1", that is, one id, with
    // 0 inside standing for 1000 outside.
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + gid + " 1")) {
        return "cannot map this user into a user namespace";
    }
    return "";
}

// A small tmpfs on the output directory, in a mount namespace of this test's
// own, so that nothing outside it sees the mount and it goes with the
// process whatever happens.
class SmallDisk {
public:
    // `flags`: MS_RDONLY for a disk that takes nothing.
    SmallDisk(const std::string& path, const std::string& size, unsigned long flags = 0) : path_(path) {
        // The constructor does not throw. A failure is kept as text in problem_, which the test
        // must look at before it relies on the disk.
        problem_ = EnterOwnMountNamespace();
        if (!problem_.empty()) return;
        // A new mount namespace can still share mount events with the one it was copied from.
        // Making the whole tree private first keeps the tmpfs from spreading there. The two calls
        // are joined by ||, so errno below belongs to whichever failed.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", path.c_str(), "tmpfs", flags, ("size=" + size).c_str()) != 0) {
            problem_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open;
        // a plain unmount would fail as busy.
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the disk is there.
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
    // Set only after both mounts succeed, so the destructor leaves the path alone when no disk was
    // put there.
    bool mounted_ = false;
};

TEST_F(FaultTest, OutputDiskFullEndsTheRunWithTheWriteError) {
    // Twelve bodies of 10,000 bytes cannot fit in 64 KiB (65,536 bytes), but the first one does.
    // The exact number that fits depends on page size and overhead, so the test checks bounds and
    // works from Done().
    const auto messages = Messages(12, 10000);
    AddMailbox("1", "Inbox", messages);
    builder.Build();
    // Mounted after Build(), just before the run. The mount hides whatever the output directory
    // held and goes away when `disk` leaves scope.
    SmallDisk disk(outDir, "64k");
    if (!disk.problem().empty()) {
        GTEST_SKIP() << "The disk-full test needs the right to mount a tmpfs (root, CAP_SYS_ADMIN or "
                        "user namespaces); "
                     << disk.problem();
    }
    EXPECT_EQ(Convert(), "Stream write error");
    const int done = Done();
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 12);
    // Done() is a count and the index starts at 0, so messages[done] is the first message not
    // counted. With 5 done, that is the sixth message, whose file is 6.eml, and 7.eml must not
    // exist.
    EXPECT_EQ(view.calls.back(), "ShowSubject " + messages[static_cast<std::size_t>(done)].substr(0, 10));
    ExpectCountedFilesComplete("Inbox", messages);
    // The message that did not fit stays as far as it got, and is not counted.
    const std::string cut = outDir + "/Inbox/" + std::to_string(done + 1) + ".eml";
    // Whether the file exists depends on how far its writing got, so its absence is accepted too;
    // if it is there, it must be shorter than the message.
    if (PathExists(cut)) {
        EXPECT_LT(ReadFile(cut).size(), messages[static_cast<std::size_t>(done)].size());
    }
    EXPECT_FALSE(PathExists(outDir + "/Inbox/" + std::to_string(done + 2) + ".eml"));
    ExpectReleased();
}

constexpr const char* kNoDisk =
    "The disk-full test needs the right to mount a tmpfs (root, CAP_SYS_ADMIN or user namespaces); ";

// The console tool's output: the whole messages counted and nothing cut,
// and the failure names the file and the system's reason.
class ExactOutputFaultTest : public FaultTest {
protected:
    // Named wording adds the system's reason to a failure, which the plain FaultTest cases do not
    // expect: there a full disk is just "Stream write error".
    void SetUp() override {
        output.exact = true;
        files.WordFailures(FailureWords::Named);
    }
    std::string Pid() const { return std::to_string(CurrentProcessId()); }
};

TEST_F(ExactOutputFaultTest, FullDiskNamesTheFileAndLeavesOnlyWholeMessages) {
    const auto messages = Messages(12, 10000);
    AddMailbox("1", "Inbox", messages);
    builder.Build();
    // outDir is pointed at a folder for each format below, so the mount point is kept apart.
    const std::string disk = outDir;
    SmallDisk small(disk, "64k");
    if (!small.problem().empty()) GTEST_SKIP() << kNoDisk << small.problem();
    const std::string full = ": " + SystemErrorText(ENOSPC);
    for (const FileFormat format : {FileFormat::Eml, FileFormat::Mbox, FileFormat::Maildir}) {
        const std::string name = FileFormatName(format);
        outDir = disk + "/" + name;
        test::MakeDirectory(outDir);
        output.format = format;
        view.calls.clear();
        const std::string error = Convert();
        const int done = Done();
        // Both bounds are asserted, not just expected: the checks below use `done` as a size and
        // an index into `messages`, and mean nothing unless the disk filled up partway.
        ASSERT_GT(done, 0) << name;
        ASSERT_LT(done, 12) << name;
        const std::string next = std::to_string(done + 1);
        switch (format) {
            case FileFormat::Eml:
                EXPECT_EQ(error, "Unable to write \"" + outDir + "/Inbox/" + next + ".eml\"" + full);
                ExpectCountedFilesComplete("Inbox", messages);
                // As many files as messages counted: the cut file has been removed, unlike in the
                // test without exact output.
                EXPECT_THAT(test::FileNamesIn(outDir + "/Inbox"), testing::SizeIs(done));
                break;
            case FileFormat::Mbox: {
                EXPECT_EQ(error, "Unable to write \"" + outDir + "/Inbox.mbox\"" + full);
                // All messages share one file here, so a cut message would show as an extra or
                // damaged entry when the mailbox is parsed again.
                const std::vector<std::string> read = test::ReadMboxrd(ReadFile(outDir + "/Inbox.mbox"));
                ASSERT_EQ(read.size(), static_cast<std::size_t>(done));
                for (int k = 0; k < done; ++k) {
                    const std::size_t at = static_cast<std::size_t>(k);
                    // The original goes through the CRLF conversion and back to LF, so that both
                    // sides have had the same line end treatment. EXPECT_TRUE keeps two texts of
                    // 10,000 bytes out of a failure report.
                    EXPECT_TRUE(read[at] == test::CrLfToLf(WithCrLfLineEnds(messages[at]))) << k;
                }
                break;
            }
            case FileFormat::Maildir:
                // A Maildir message is written under tmp and appears in cur once it is whole, so
                // the error names the tmp file, and afterwards tmp must be empty.
                EXPECT_EQ(error, "Unable to write \"" + outDir + "/Inbox/tmp/" + next + ".quillbridge." +
                                     Pid() + "\"" + full);
                EXPECT_THAT(test::FileNamesIn(outDir + "/Inbox/cur"), testing::SizeIs(done));
                EXPECT_THAT(test::FileNamesIn(outDir + "/Inbox/tmp"), testing::IsEmpty());
                break;
        }
        ExpectReleased();
        // Gives the space back. Otherwise the next format would start on a full disk and fail the
        // check that at least one message was done.
        std::filesystem::remove_all(outDir);
    }
}

TEST_F(ExactOutputFaultTest, ReadOnlyDiskAndAFolderInPlaceOfAFileAreNamedWithTheReason) {
    AddMailbox("1", "Inbox", Messages(2, 10));
    builder.Build();
    // A folder where each format's first file should go.
    const std::pair<FileFormat, std::string> blocked[] = {
        {FileFormat::Eml, "/Inbox/1.eml"},
        {FileFormat::Mbox, "/Inbox.mbox"},
        {FileFormat::Maildir, "/Inbox/cur/" + MaildirFormat::MessageFileName(1)},
    };
    for (const auto& [format, path] : blocked) {
        outDir = dir / ("blocked-" + std::string(FileFormatName(format)));
        // The last part of `path` becomes a directory too, so opening it as a file fails with
        // EISDIR.
        test::MakeDirectory(outDir + path);
        output.format = format;
        EXPECT_EQ(Convert(), "Unable to create file \"" + outDir + path + "\": " + SystemErrorText(EISDIR));
        EXPECT_EQ(Done(), 0);
        // For Maildir the blocked name is the final one in cur, so the message may already stand
        // in tmp when the failure comes; it must not stay there.
        if (format == FileFormat::Maildir) {
            EXPECT_THAT(test::FileNamesIn(outDir + "/Inbox/tmp"), testing::IsEmpty());
        }
        ExpectReleased();
    }

    outDir = dir / "read-only";
    test::MakeDirectory(outDir);
    // Comes last because it can skip the test: the blocked cases above need no right to mount and
    // have been checked by then.
    SmallDisk readOnly(outDir, "64k", MS_RDONLY);
    if (!readOnly.problem().empty()) GTEST_SKIP() << kNoDisk << readOnly.problem();
    output.format = FileFormat::Eml;
    // The Inbox folder cannot be made on this disk either, yet the error expected is the one for
    // the message file.
    EXPECT_EQ(Convert(), "Unable to create file \"" + outDir + "/Inbox/1.eml\": " + SystemErrorText(EROFS));
}

TEST_F(FaultTest, MailboxTruncatedDuringTheRunGivesErrorLinesAndTheRunGoesOn) {
    const auto inbox = Messages(4, 100);
    AddMailbox("1", "Inbox", inbox);
    AddMailbox("2", "Sent", Messages(1, 10));
    builder.Build();
    // After the first message, the file is cut in the middle of the second.
    view.onPumpEvents = [&] {
        // Each message is 112 bytes (12 of header, 100 of body), so the file ends at byte 162: the
        // second message keeps 50 bytes, and the third and fourth lie wholly past the end.
        if (Done() == 1) std::filesystem::resize_file(storeDir + "/Inbox.imm", inbox[0].size() + 50);
    };
    EXPECT_EQ(Convert(), "");
    const std::string in = ", in Mailbox : Inbox, Error : Stream read error";
    EXPECT_THAT(view.Only("AddErrorLine"),
                ElementsAre("AddErrorLine Error with Message :" + inbox[1].substr(0, 10) + in,
                            "AddErrorLine Error with Message :" + inbox[2].substr(0, 10) + in,
                            "AddErrorLine Error with Message :" + inbox[3].substr(0, 10) + in));
    // The total stays at 5 although three messages failed: one from Inbox and one from Sent are
    // counted, the failed ones are not.
    EXPECT_EQ(view.Only("ShowProgress").back(), "ShowProgress 2 5 2/5");
    EXPECT_EQ(ReadFile(outDir + "/Inbox/1.eml"), WithCrLfLineEnds(inbox[0]));
    EXPECT_FALSE(PathExists(outDir + "/Inbox/2.eml"));
    EXPECT_TRUE(PathExists(outDir + "/Sent/1.eml"));
    ExpectReleased();
}

// Inbox is listed twice with Sent in between, so the run has to open its file a second time, after
// the hook has removed it.
TEST_F(FaultTest, MailboxRemovedDuringTheRunIsReadToItsEndThenCannotBeOpenedAgain) {
    const auto inbox = Messages(3, 100);
    AddMailbox("1", "Inbox", {inbox[0], inbox[1]});
    AddMailbox("2", "Sent", Messages(1, 10));
    AddMailbox("3", "Inbox", {inbox[2]});  // the mailbox comes back after Sent
    builder.Build();
    view.onPumpEvents = [&] {
        // Removing takes away only the name; the data stays until the last descriptor is closed. A
        // repeated call at the same count finds nothing and does no harm.
        if (Done() == 1) std::filesystem::remove(storeDir + "/Inbox.imm");
    };
    EXPECT_EQ(Convert(), "");
    // The open file stays readable where the system allows removing it.
    EXPECT_EQ(ReadFile(outDir + "/Inbox/2.eml"), WithCrLfLineEnds(inbox[1]));
    EXPECT_THAT(view.Only("AddErrorLine"),
                ElementsAre("AddErrorLine Unable to open file \"" + storeDir + "/Inbox.imm\""));
    // Two from Inbox and one from Sent are counted out of four; the message of the second visit is
    // the one missing.
    EXPECT_EQ(view.Only("ShowProgress").back(), "ShowProgress 3 4 3/4");
    ExpectReleased();
}

TEST_F(FaultTest, OutputDirectoryRemovedDuringTheRunEndsItNamingTheFile) {
    AddMailbox("1", "Inbox", Messages(3, 10));
    builder.Build();
    view.onPumpEvents = [&] {
        if (Done() == 1) std::filesystem::remove_all(outDir);
    };
    // The first message is already written, so the second is the one that finds its folder gone.
    // No reason follows the name here, as the wording is not set to Named.
    EXPECT_EQ(Convert(), "Unable to create file \"" + outDir + "/Inbox/2.eml\"");
    EXPECT_EQ(Done(), 1);
    EXPECT_FALSE(PathExists(outDir));  // nothing made again above the mailbox folder
    ExpectReleased();
}

TEST_F(FaultTest, SparseMailboxOver2GiBReadsUpTo2To31AndEndsAtTheFirstPositionPastIt) {
    constexpr std::int64_t k2To31 = 2147483648;
    builder.Container("1", "Big");
    // The three rows touch without gaps: "BELOW" ends at 2^31 - 1, where "ACROSS" starts, and that
    // ends at 2^31 + 5, where "END" starts. One pwrite can therefore lay down all three.
    builder.Row("1", k2To31 - 6, 5, "below");
    builder.Row("1", k2To31 - 1, 6, "across");  // ends 5 bytes past 2^31
    builder.Row("1", k2To31 + 5, 3, "beyond");  // reads as a negative position
    builder.Build();
    const std::string mailbox = storeDir + "/Big.imm";
    {
        const int fd = ::open(mailbox.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string bytes =
            "BELOW"
            "ACROSS"
            "END";
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), k2To31 - 6), static_cast<ssize_t>(bytes.size()));
        // Extends the file past "END" as a hole, so the third row lies within the file and its
        // position alone is what stops the run. The size becomes 2147483648 + 4096 = 2147487744,
        // the figure in the notice.
        ASSERT_EQ(::ftruncate(fd, k2To31 + 4096), 0);
        struct stat info {};
        ::fstat(fd, &info);
        ::close(fd);
        // st_blocks counts units of 512 bytes. More than 1 MiB allocated for these few bytes means
        // that the hole takes real space.
        if (info.st_blocks * 512 > (1 << 20)) GTEST_SKIP() << "the temporary directory holds no sparse files";
    }
    // The third row ends the run through a notice to the view, not through the returned error. Its
    // position 2147483653 is -2147483643 as a signed 32-bit number (less 4294967296).
    EXPECT_EQ(Convert(), "");
    EXPECT_EQ(ReadFile(outDir + "/Big/1.eml"), "BELOW\r\n");
    EXPECT_EQ(ReadFile(outDir + "/Big/2.eml"), "ACROSS\r\n");
    // The file stands at 2^31 + 5, whose low 32 bits are the position before.
    EXPECT_EQ(view.calls.back(),
              "ShowErrorNotice Error reading input File : Big, FileSize : 2147487744, "
              "FilePos : 2147483653, LastErrorcode : " +
                  std::to_string(EINVAL) + ", Before Read Pos : -2147483643");
    EXPECT_EQ(Done(), 2);
    ExpectReleased();
}

// Watches a directory for anything opened, read, made or changed in it.
class DirectoryWatch {
public:
    // Nonblocking, so that Touched() can read until nothing is left and then stop instead of
    // waiting for the next event.
    explicit DirectoryWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) {
            ::inotify_add_watch(fd_, path.c_str(),
                                IN_OPEN | IN_ACCESS | IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE);
        }
    }
    ~DirectoryWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    bool Watching() const { return fd_ >= 0; }
    // The names touched since the watch began, but for `except`.
    std::vector<std::string> Touched(const std::vector<std::string>& except) const {
        std::vector<std::string> names;
        // The buffer is read through inotify_event pointers, so it needs that type's alignment.
        alignas(inotify_event) char buffer[8192];
        // Reading takes the events out of the queue, so a second call would report only what came
        // later.
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // An event about the watched directory itself has no name and is reported as an
                // empty string; one about an entry has its name padded with zero bytes, at the
                // first of which the string ends.
                const std::string name = event->len ? event->name : "";
                if (std::find(except.begin(), except.end(), name) == except.end()) names.push_back(name);
                // Events vary in length, and `len` already includes the padding, so this lands on
                // the next one.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int fd_;
};

TEST_F(FaultTest, NamesFromTheStoreNeverReachOutsideTheStoreAndOutputDirectories) {
    // What a name that leaves its directory one level would find.
    test::WriteFile(dir / "secret", "private");
    // A mailbox name gets ".imm" added, while an attachment name is used as it stands, so there is
    // a bait file for both.
    test::WriteFile(dir / "secret.imm", "private mail");
    const std::string attachment = "attached";
    builder.Attachment("ok.txt", attachment);
    for (const std::string& name : std::vector<std::string>{"..", ".", "../secret", "..\\secret",
                                                            dir / "secret", "Inbox/../../secret"}) {
        // The row asks for one byte at position 0, which the bait file could supply, so a name let
        // through would show up as a converted message.
        builder.Container(name, name).Row(name, 0, 1, "escape " + name);
    }
    const std::string body = "Subject: names\n" + Placeholder("../../secret") + "\n" +
                             Placeholder("..\\..\\secret") + "\n" + Placeholder(dir / "secret") + "\n" +
                             Placeholder("..") + "\n" + Placeholder("ok.txt") + "\n";
    builder.Container("{I}", "Inbox").Message("{I}", "names", body);
    builder.Build();

    // Starts after the bait files and the store are written, so the test's own writes are not
    // seen. The watch covers only direct entries of `dir`; use of the store and output folders
    // themselves is allowed for below.
    DirectoryWatch watch(dir.path());
    ASSERT_TRUE(watch.Watching());
    EXPECT_EQ(Convert(), "");
    EXPECT_THAT(watch.Touched({"store", "out"}), testing::IsEmpty());

    // One line for each of the six names. The refused placeholders in the message add none and
    // stay in the output as text; only ok.txt is replaced by its content.
    EXPECT_EQ(view.Only("AddErrorLine").size(), 6u);
    EXPECT_TRUE(view.Only("ShowSubject escape").empty());
    EXPECT_EQ(ReadFile(outDir + "/Inbox/1.eml"),
              "Subject: names\r\n" + Placeholder("../../secret") + "\r\n" + Placeholder("..\\..\\secret") +
                  "\r\n" + Placeholder(dir / "secret") + "\r\n" + Placeholder("..") + "\r\n" +
                  Base64Encode(attachment) + "\r\n");
    std::vector<std::string> written;
    // Looks at the whole output tree, as a badly joined name could also leave an extra file inside
    // it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outDir)) {
        written.push_back(entry.path().lexically_relative(outDir).string());
    }
    EXPECT_THAT(written, testing::UnorderedElementsAre("Inbox", "Inbox/1.eml"));
    ExpectReleased();
}

TEST_F(FaultTest, DiskFailingInTheMiddleOfAMailboxGivesErrorLinesAndTheRunGoesOn) {
    const auto messages = Messages(3, 100);
    AddMailbox("1", "Inbox", messages);
    AddMailbox("2", "Sent", Messages(1, 10));
    builder.Build();
    // Reads fail from the middle of the second message on.
    files.Faults().readableBytes = static_cast<std::int64_t>(messages[0].size() + 10);
    EXPECT_EQ(Convert(), "");
    const std::string in = ", in Mailbox : Inbox, Error : Stream read error";
    EXPECT_THAT(view.Only("AddErrorLine"),
                ElementsAre("AddErrorLine Error with Message :" + messages[1].substr(0, 10) + in,
                            "AddErrorLine Error with Message :" + messages[2].substr(0, 10) + in,
                            "AddErrorLine Error with Message :Subject: 0, in Mailbox : Sent, Error : "
                            "Stream read error"));
    ExpectCountedFilesComplete("Inbox", messages);
    EXPECT_EQ(Done(), 1);
    ExpectReleased();
}

TEST_F(FaultTest, ReadFailingInAnAttachmentEndsTheRunWithoutAFileForTheMessage) {
    const std::string first = "Subject: one\n";
    const std::string second = "Subject: two\n" + Placeholder("big.bin") + "\n";
    builder.Attachment("big.bin", std::string(300000, 'z'));
    builder.Container("1", "Inbox").Message("1", "one", first).Message("1", "two", second).Build();
    // Past the first message and the second, into the attachment's second block.
    files.Faults().readableBytes = static_cast<std::int64_t>(first.size() + second.size() + 200000);
    // Unlike a failed read in a mailbox, which costs one message and an error line, a failed read
    // in an attachment ends the run.
    EXPECT_EQ(Convert(), "Stream read error");
    EXPECT_EQ(Done(), 1);
    EXPECT_EQ(ReadFile(outDir + "/Inbox/1.eml"), WithCrLfLineEnds(first));
    EXPECT_FALSE(PathExists(outDir + "/Inbox/2.eml"));
    ExpectReleased();
}

TEST_F(FaultTest, CloseThatLosesTheBytesEndsTheRunUncounted) {
    AddMailbox("1", "Inbox", Messages(2, 10));
    builder.Build();
    files.Faults().closeFails = true;
    EXPECT_EQ(Convert(), "Stream write error");
    EXPECT_EQ(Done(), 0);
    // The failure shows only at the close, and the first message must be neither counted nor
    // followed by the event pump.
    EXPECT_TRUE(view.Only("PumpEvents").empty());
    ExpectReleased();
}

TEST_F(FaultTest, NamedPipesInPlaceOfFilesNeverHoldTheRun) {
    // Row() lists a message without giving its bytes. The path Pipe.imm must still be free, or
    // mkfifo below would fail.
    builder.Container("1", "Pipe").Row("1", 0, 4, "piped");
    builder.Container("2", "Inbox").Message("2", "with pipe", Placeholder("pipe") + "\n");
    // No message names this attachment. mkfifo makes no parent folders, so Attachments has to
    // exist before the pipe is put into it.
    builder.Attachment("other", "");
    builder.Build();
    ASSERT_EQ(::mkfifo((storeDir + "/Pipe.imm").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((storeDir + "/Attachments/pipe").c_str(), 0644), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here, so Convert()
    // returning at all is part of what is tested.
    EXPECT_EQ(Convert(), "");
    EXPECT_THAT(
        view.Only("AddErrorLine"),
        ElementsAre("AddErrorLine Error with Message :piped, in Mailbox : Pipe, Error : Stream read error"));
    // A pipe holds no bytes to embed.
    EXPECT_EQ(ReadFile(outDir + "/Inbox/1.eml"), "\r\n");
    ExpectReleased();
}

}  // namespace
}  // namespace qb
