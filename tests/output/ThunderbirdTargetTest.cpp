// SPDX-License-Identifier: GPL-3.0-or-later
// The Thunderbird target without Thunderbird: folder names, the record, the
// choice of the folder, what a rerun replaces and leaves, the profile lock.
// tests/thunderbird/ runs the same against the real Thunderbird.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/Error.h"
#include "files/FileSystem.h"
#include "output/ConversionRecord.h"
#include "output/ThunderbirdFolderName.h"
#include "output/ThunderbirdMessage.h"
#include "output/ThunderbirdTarget.h"
#include "run/ConvertStore.h"
#include "support/LockHeldElsewhere.h"
#include "support/MailboxFiles.h"
#include "support/RecordingView.h"
#include "support/StoreDirs.h"

#ifdef _WIN32
#include "support/WindowsProcess.h"
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qb {
namespace {

using test::FileNamesIn;
using test::ReadFile;
using testing::ElementsAre;
using testing::HasSubstr;

// Each pair holds a mailbox name and the folder name it must give. Forbidden characters turn into
// an underscore one for one, whereas a name with an ending Thunderbird uses for its own files gets
// an underscore added: "a;b" gives "a_b", but "rules.dat" gives "rules.dat_".
TEST(ThunderbirdFolderNameTest, NamesThunderbirdWouldHideOrHashGetTheNearestItKeeps) {
    // The longest name that stays whole: 55 letters come back unchanged, and a 56th is cut off.
    const std::string l55(55, 'L');
    std::string emoji28;
    // An emoji is four bytes in UTF-8 and two units in UTF-16. The expected 27 emoji are 108 bytes
    // but 54 units, and a 28th would make 56, so the limit of 55 counts UTF-16 units and must not
    // split a character.
    for (int k = 0; k < 28; ++k) emoji28 += "\xF0\x9F\x98\x80";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Inbox", "Inbox"},
        {"Sent Items", "Sent Items"},
        {"Grüße", "Grüße"},
        {" lead", " lead"},
        {"a&b+c=d'e,f[g]{h}@!$^`()", "a&b+c=d'e,f[g]{h}@!$^`()"},
        {"Notes: 2024", "Notes_ 2024"},
        {"a;b#c*d?e\"f<g>h|i\\j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\tname\x7F", "tab_name_"},
        {".hidden", "_hidden"},
        {"dots..", "dots._"},
        {"tilde~", "tilde_"},
        {"blank ", "blank_"},
        {"a~b", "a~b"},
        {"a%20b", "a_20b"},
        {"100%", "100%"},
        {"a%zz", "a%zz"},
        {"rules.dat", "rules.dat_"},
        {"Old.MSF", "Old.MSF_"},
        {"x.sbd", "x.sbd_"},
        {"feeds.json", "feeds.json_"},
        {"bad \xFF byte", "bad _ byte"},
        {l55, l55},
        {l55 + "M", l55},
        {emoji28, emoji28.substr(0, 27 * 4)},
    };
    // All cases run in one test, so a failure prints the mailbox name to tell which pair it was.
    for (const auto& [mailbox, folder] : cases) EXPECT_EQ(ThunderbirdFolderName(mailbox), folder) << mailbox;
    EXPECT_EQ(NumberedFolderName("Inbox", 2), "Inbox 2");
    // The number must fit within the limit too: " 12" takes three characters, so 52 letters are
    // left of the 55.
    EXPECT_EQ(NumberedFolderName(l55, 12), std::string(52, 'L') + " 12");
    // Upper and lower case count as the same folder, but a blank at the end makes another one.
    EXPECT_TRUE(SameFolderName("INBOX", "inbox"));
    EXPECT_FALSE(SameFolderName("Inbox", "Inbox "));
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder) {
    // The keys are full paths, so comparing two of these maps finds added, removed, renamed and
    // altered files alike.
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::NativePath(folder))) {
        const std::string path = test::Utf8Path(entry.path());
        // A folder has no bytes to compare; the fixed text still makes an empty folder show up,
        // and a file that took a folder's place.
        tree[path] = entry.is_regular_file() ? ReadFile(path) : "(folder)";
    }
    return tree;
}

// Builds a small store and a Thunderbird profile below a temporary folder, then converts the one
// into the other as often as a test asks. Between two conversions a test edits the profile's files
// as Thunderbird or its user would.
class ThunderbirdTargetTest : public testing::Test, protected test::StoreDirs {
protected:
    // The runs of a test all pass this same identity, which is what lets a later one count as a
    // rerun. The base classes are built before the members, so storeDir and dir can be used here.
    const StoreIdentity kStore{storeDir, "0123456789abcdef"};
    std::string profile = dir / "profile";
    std::string local = dir / "profile/Mail/Local Folders";

    // Makes a profile whose preferences lead from the local folders' account to server1 and from
    // there to the folder in local. The flag picks the store type named in the preferences, one
    // file per folder or one file per message, and the mail written must follow it.
    void MakeProfile(bool maildir) {
        test::MakeDirectory(profile);
        test::MakeDirectory(profile + "/Mail");
        test::MakeDirectory(local);
        const std::string store = maildir ? "maildirstore" : "berkeleystore";
        test::WriteFile(profile + "/prefs.js",
                        "user_pref(\"mail.accountmanager.localfoldersserver\", \"server1\");\n"
                        "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]Mail/Local Folders\");\n"
                        "user_pref(\"mail.server.server1.storeContractID\", \"@mozilla.org/msgstore/" +
                            store + ";1\");\nuser_pref(\"mail.server.server1.type\", \"none\");\n");
        builder.Container("1", "Inbox").Container("2", "Sent");
        // The body line "From here" looks like the start of the next message in an mbox file. The
        // mbox test therefore expects it quoted, and the Maildir test expects it unchanged.
        builder.Message("1", "a", "Subject: a\r\n\r\nFrom here\r\n")
            .Message("1", "b", "Subject: b\r\n\r\nb\r\n");
        builder.Message("2", "c", "Subject: c\r\n\r\nc\r\n");
        builder.Build();
    }

    // One conversion of the store into the profile; what it tells.
    std::vector<std::string> Convert(std::string* folderName = nullptr, bool* rerun = nullptr) {
        // A new target for each call: a rerun has to find out about the earlier conversion from
        // what that left in the profile.
        ThunderbirdTarget target(profile, {kStore}, files);
        const StoreLayout layout(storeDir);
        const std::unique_ptr<Destination> destination = target.DestinationFor(layout, kStore, "", 2);
        StoreComponents components;
        RunState state;
        test::RecordingView view;
        RunOptions options;
        options.pause = std::chrono::milliseconds(0);
        ConvertStore(layout, *destination, view, components, state, files, options);
        // Read after the run, while the target still exists. Both pointers may be null for a test
        // that does not ask.
        if (folderName) *folderName = target.FolderName();
        if (rerun) *rerun = target.Rerun();
        return target.Notes();
    }

    FileSystem files;
};

// Converts four times into one profile: first beside the user's folder, then as a plain rerun,
// then after the user changed Sent, and once more to see that the choice made for Sent lasts.
TEST_F(ThunderbirdTargetTest, TheUsersFoldersStayAndARerunReplacesOnlyWhatItWrote) {
    MakeProfile(false);
    // The user's own IncrediMail folder, with a subfolder.
    test::WriteFile(local + "/IncrediMail", "From - Mon Jan  1 10:00:00 2024\r\nSubject: mine\r\n\r\n\r\n");
    test::MakeDirectory(local + "/IncrediMail.sbd");
    test::WriteFile(local + "/IncrediMail.sbd/Inbox", "");
    // Kept for comparison after the rerun, when the user's subfolders must be the same to the
    // byte.
    const auto users = Tree(local + "/IncrediMail.sbd");

    std::string name;
    // Starts as true so that the check for false proves the call has set it.
    bool rerun = true;
    EXPECT_THAT(Convert(&name, &rerun), ElementsAre());
    // The user's folder already has the name IncrediMail, so the conversion takes the first number
    // after it.
    EXPECT_EQ(name, "IncrediMail 2");
    EXPECT_FALSE(rerun);
    const std::string ours = local + "/IncrediMail 2.sbd";
    // The top folder's own file holds no mail; the mailboxes are in the .sbd folder beside it.
    EXPECT_EQ(ReadFile(local + "/IncrediMail 2"), "");
    EXPECT_THAT(FileNamesIn(ours), ElementsAre(".quillbridge-conversion", "Inbox", "Sent"));
    const std::string inbox = ReadFile(ours + "/Inbox");
    EXPECT_EQ(inbox.rfind("From MAILER-DAEMON ", 0), 0u);
    // Message a must stand between two separator lines: the line end of the first, the copy with
    // its body line quoted, then an empty line and the next "From ".
    EXPECT_THAT(inbox, HasSubstr("\r\n" + ThunderbirdCopy("Subject: a\r\n\r\n>From here\r\n") + "\r\nFrom "));

    // The record names the store and each folder with its size.
    const std::optional<ConversionRecord> record = ConversionRecord::Read(ours, files);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->conversions.size(), 1u);
    EXPECT_EQ(record->conversions[0].format, "thunderbird");
    EXPECT_EQ(record->conversions[0].state, Conversion::State::Writing);  // the job sets how it ended
    // Must stop the test on null, since the next check reads through the pointer.
    ASSERT_NE(record->conversions[0].EntryAt("Inbox"), nullptr);
    // The recorded size is that of the whole file, separator lines included. The cast avoids
    // comparing a signed with an unsigned number.
    EXPECT_EQ(record->conversions[0].EntryAt("Inbox")->bytes, static_cast<std::int64_t>(inbox.size()));

    // Thunderbird's indexes, a subfolder the user made in ours.
    test::WriteFile(ours + "/Inbox.msf", "index");
    test::WriteFile(ours + "/Sent.msf", "index");
    test::WriteFile(ours + "/Private", "From - x\r\n\r\n");
    EXPECT_THAT(Convert(&name, &rerun), ElementsAre());
    EXPECT_EQ(name, "IncrediMail 2");
    EXPECT_TRUE(rerun);
    // Both index files are gone, as they described the replaced files, while Private, which no
    // conversion wrote, stays.
    EXPECT_THAT(FileNamesIn(ours), ElementsAre(".quillbridge-conversion", "Inbox", "Private", "Sent"));
    // The same store must give the same bytes again, separator lines included.
    EXPECT_EQ(ReadFile(ours + "/Inbox"), inbox);
    EXPECT_EQ(Tree(local + "/IncrediMail.sbd"), users);

    // A message moved into the converted Sent in Thunderbird: it is the
    // user's folder now.
    const std::string sent = ReadFile(ours + "/Sent") + "From - x\r\nSubject: moved in\r\n\r\n\r\n";
    test::WriteFile(ours + "/Sent", sent);
    EXPECT_THAT(
        Convert(&name, &rerun),
        ElementsAre("The folder \"IncrediMail 2/Sent\" has changed in Thunderbird since the last conversion: "
                    "it is left as it is, and the mail goes into \"IncrediMail 2/Sent 2\"."));
    EXPECT_EQ(ReadFile(ours + "/Sent"), sent);
    EXPECT_THAT(ReadFile(ours + "/Sent 2"), HasSubstr(ThunderbirdCopy("Subject: c\r\n\r\nc\r\n")));
    // The next rerun writes Sent 2 again, and Sent stays the user's.
    EXPECT_THAT(Convert(&name, &rerun),
                ElementsAre("The mailbox \"Sent\" is the folder \"IncrediMail 2/Sent 2\": the folder "
                            "\"IncrediMail 2/Sent\" there is not this conversion's."));
    // There is no "Sent 3": the rerun knows Sent 2 as its own and replaces it instead of taking a
    // further number.
    EXPECT_THAT(FileNamesIn(ours),
                ElementsAre(".quillbridge-conversion", "Inbox", "Private", "Sent", "Sent 2"));
}

// In a Maildir store the conversion's files are told from the user's by the ".quillbridge" in
// their names, so a rerun can replace single messages within a folder that also holds others.
TEST_F(ThunderbirdTargetTest, AMaildirRerunReplacesItsOwnFilesAndKeepsAMessageMovedIn) {
    MakeProfile(true);
    Convert();
    // No folder of the user's is in the way here, so the name carries no number.
    const std::string inbox = local + "/IncrediMail.sbd/Inbox";
    EXPECT_THAT(FileNamesIn(inbox), ElementsAre("cur", "tmp"));
    EXPECT_THAT(FileNamesIn(inbox + "/cur"), ElementsAre("1.quillbridge", "2.quillbridge"));
    // A file of its own needs no separator line, so "From here" is not quoted.
    EXPECT_EQ(ReadFile(inbox + "/cur/1.quillbridge"), ThunderbirdCopy("Subject: a\r\n\r\nFrom here\r\n"));
    EXPECT_THAT(FileNamesIn(local + "/IncrediMail"), ElementsAre("cur", "tmp"));

    // Thunderbird marked one unread in its file, and a message was moved in.
    test::WriteFile(inbox + "/cur/2.quillbridge", "X-Mozilla-Status: 0000\r\nSubject: b\r\n\r\nb\r\n");
    test::WriteFile(inbox + "/cur/1767225600123", "Subject: moved in\r\n\r\n");
    // Looks like what a run that was cut off leaves in tmp; the rerun must clear it away.
    test::WriteFile(inbox + "/tmp/3.quillbridge.4711", "cut off");
    test::WriteFile(local + "/IncrediMail.sbd/Inbox.msf", "index");
    bool rerun = false;
    Convert(nullptr, &rerun);
    EXPECT_TRUE(rerun);
    // The names are expected in byte order, where the dot sorts before the digit 7.
    EXPECT_THAT(FileNamesIn(inbox + "/cur"), ElementsAre("1.quillbridge", "1767225600123", "2.quillbridge"));
    // The status that Thunderbird wrote into the file is lost: a rerun puts its own copy back.
    EXPECT_EQ(ReadFile(inbox + "/cur/2.quillbridge"), ThunderbirdCopy("Subject: b\r\n\r\nb\r\n"));
    EXPECT_THAT(FileNamesIn(inbox + "/tmp"), ElementsAre());
    EXPECT_FALSE(test::PathExists(local + "/IncrediMail.sbd/Inbox.msf"));
}

// The refusal comes from the constructor of the target, before any destination is asked for. The
// lock decides, not the mere presence of a lock file or link.
TEST_F(ThunderbirdTargetTest, AProfileThatThunderbirdHasOpenIsRefusedWithNothingWritten) {
    MakeProfile(false);
#ifdef _WIN32
    const std::string lockFile = profile + "\\parent.lock";
#else
    const std::string lockFile = profile + "/.parentlock";
#endif
    test::WriteFile(lockFile, "");
    // Taken after the lock file was made, so that file is part of the comparison.
    const auto before = Tree(profile);
    // Gives the text of the refusal, or "taken" if the profile was accepted. The target is
    // destroyed before the function returns, so one call does not hold the profile against the
    // next.
    const auto refusal = [&] {
        try {
            ThunderbirdTarget target(profile, {kStore}, files);
        } catch (const Error& error) {
            return error.message();
        }
        // Spelled out as a string because both returns of the lambda must have the same type.
        return std::string("taken");
    };
    {
#ifdef _WIN32
        test::FileHeldElsewhere held(lockFile);
#else
        test::LockHeldElsewhere held(lockFile);
#endif
        EXPECT_EQ(refusal(),
                  "Thunderbird has the profile \"" + profile +
                      "\" open: close Thunderbird first, then run this again. Nothing was written.");
    }
    // Compared once the block has ended and the lock is released, so the lock file can be read
    // again.
    EXPECT_EQ(Tree(profile), before);
#ifndef _WIN32
    // The lock link a Thunderbird leaves when it quits (its process ended,
    // or its number taken by another program since) does not count.
    const pid_t ended = ::fork();
    // Ends the child at once, without running the test program's exit handlers a second time. The
    // wait that follows reaps it, so its number no longer belongs to a process.
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // The link's target is a text with an address and a process number, not a path to a file; a
    // symbolic link may point at nothing.
    std::filesystem::create_symlink("127.0.0.1:+" + std::to_string(ended), profile + "/lock");
    EXPECT_EQ(refusal(), "taken");
    std::filesystem::remove(profile + "/lock");
    // The parent of this test is alive but is not Thunderbird, which stands for a number given to
    // another program. The old link had to go first, since creating a link over an existing one
    // fails.
    std::filesystem::create_symlink("127.0.0.1:+" + std::to_string(::getppid()), profile + "/lock");
    EXPECT_EQ(refusal(), "taken");
#endif
}

}  // namespace
}  // namespace qb
