// SPDX-License-Identifier: GPL-3.0-or-later
// The console tool's Thunderbird destination as a person meets it: the
// profile found where Thunderbird keeps it on this system (HOME; APPDATA on
// Windows, where these tests run under Wine with a profile they make), the
// messages when there is none or it has no Local Folders yet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/CliRun.h"
#include "support/LockHeldElsewhere.h"
#include "support/MailboxFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/StoreDirs.h"
#ifdef _WIN32
#include "support/WindowsProcess.h"
#endif

namespace qb {
namespace {

using test::Cli;
using test::CliResult;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class ThunderbirdCliTest : public testing::Test, protected test::StoreDirs {
protected:
    ThunderbirdCliTest() {
        builder.Container("1", "Inbox").Message("1", "hi", "Subject: hi\r\n\r\nhi\r\n");
        builder.Message("1", "two", "Subject: two\r\n\r\ntwo\r\n").Build();
    }

    // Where Thunderbird keeps profiles.ini for this system's user.
#ifdef _WIN32
    const std::string placesName = "Thunderbird";
    test::ScopedEnvironment environment{"APPDATA", dir.path()};
#else
    const std::string placesName = ".thunderbird";
    test::ScopedEnvironment environment{"HOME", dir.path()};
#endif
    const std::string places = dir / placesName;
    const std::string profile = dir / (placesName + "/Profiles/x.default-release");

    // A profile as Thunderbird leaves it: profiles.ini, prefs.js with
    // Local Folders.
    void MakeProfile() {
        test::MakeDirectory(places);
        test::MakeDirectory(dir / (placesName + "/Profiles"));
        test::WriteFile(
            dir / (placesName + "/profiles.ini"),
            "[Profile0]\r\nName=default-release\r\nIsRelative=1\r\nPath=Profiles/x.default-release\r\n"
            "Default=1\r\n\r\n[General]\r\nStartWithLastProfile=1\r\n");
        test::MakeDirectory(profile);
        test::WriteFile(dir / (placesName + "/Profiles/x.default-release/prefs.js"),
                        "user_pref(\"mail.server.server2.directory-rel\", \"[ProfD]Mail/Local Folders\");\n"
                        "user_pref(\"mail.server.server2.type\", \"none\");\n");
    }
};

TEST_F(ThunderbirdCliTest, NoProfileSaysWhereItLookedAndHowToGoOn) {
    const CliResult result = Cli({storeDir, "thunderbird"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err,
                HasSubstr("No Thunderbird profile was found. Start Thunderbird once and set up an email "
                          "account in it"));
    EXPECT_THAT(result.err, HasSubstr("thunderbird:PROFILE_FOLDER"));
    EXPECT_THAT(result.err, HasSubstr(places));
    const CliResult listed = Cli({"--list-profiles"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_THAT(listed.out, HasSubstr("No Thunderbird profile was found"));

    const CliResult missing = Cli({storeDir, "thunderbird:" + dir / "nowhere"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err,
                HasSubstr("There is no Thunderbird profile folder \"" + dir / "nowhere" + "\"."));
    EXPECT_FALSE(test::PathExists(dir / "nowhere"));
    const CliResult format = Cli({"--format", "mbox", storeDir, "thunderbird"});
    EXPECT_EQ(format.status, 2);
    EXPECT_THAT(format.err, HasSubstr("leave out --format"));

    // A profile folder of Thunderbird's that has no account yet.
    test::MakeDirectory(dir / "fresh");
    const CliResult fresh = Cli({storeDir, "thunderbird:" + dir / "fresh"});
    EXPECT_EQ(fresh.status, 2);
    EXPECT_THAT(fresh.err, HasSubstr("has no Local Folders yet"));
#ifdef _WIN32
    EXPECT_THAT(test::FileNamesIn(dir / "fresh"), ElementsAre());  // parent.lock goes with its handle
#else
    EXPECT_THAT(test::FileNamesIn(dir / "fresh"), ElementsAre(".parentlock"));  // as Thunderbird leaves it
#endif
}

TEST_F(ThunderbirdCliTest, TheDefaultProfileFoundInTheSystemsPlaceTakesTheStore) {
    MakeProfile();
    const CliResult listed = Cli({"--list-profiles"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_THAT(listed.out, HasSubstr("* default-release\n    " + profile + "\n"));

    const CliResult result = Cli({"-q", storeDir, "thunderbird"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err,
                HasSubstr("Written 2 of 2 messages to Thunderbird (Local Folders, IncrediMail), 0 errors"));
    EXPECT_THAT(result.err, HasSubstr("The mail is in Thunderbird's profile \"" + places));
    const std::string local = dir / (placesName + "/Profiles/x.default-release/Mail/Local Folders");
    EXPECT_THAT(test::FileNamesIn(local), ElementsAre("IncrediMail", "IncrediMail.sbd"));
    EXPECT_THAT(test::FileNamesIn(
                    dir / (placesName + "/Profiles/x.default-release/Mail/Local Folders/IncrediMail.sbd")),
                ElementsAre(".quillbridge-conversion", "Inbox"));
    EXPECT_EQ(
        test::ReadMboxrd(test::CrLfToLf(test::ReadFile(
            dir / (placesName + "/Profiles/x.default-release/Mail/Local Folders/IncrediMail.sbd/Inbox")))),
        (std::vector<std::string>{"X-Mozilla-Status: 0001\nSubject: hi\n\nhi\n",
                                  "X-Mozilla-Status: 0001\nSubject: two\n\ntwo\n"}));
}

// Thunderbird's folder knows its store as a destination folder does, by the
// fingerprint of its database: a copy of the store (from the stick to the
// disk) is the same store, whose earlier conversion it replaces; another
// store gets a folder of its own.
TEST_F(ThunderbirdCliTest, ACopyOfTheStoreReplacesItsFolderAndAnotherStoreGetsItsOwn) {
    MakeProfile();
    ASSERT_EQ(Cli({"-q", storeDir, "thunderbird"}).status, 0);
    std::filesystem::copy(test::NativePath(storeDir), test::NativePath(dir / "copy"),
                          std::filesystem::copy_options::recursive);
    const CliResult copied = Cli({"-q", "--report", dir / "report.json", dir / "copy", "thunderbird"});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_THAT(test::ReadFile(dir / "report.json"), HasSubstr("\"replacedEarlierConversion\": true"));
    EXPECT_THAT(copied.err,
                HasSubstr("folder \"IncrediMail\", in place of the earlier conversion of the same store"));
    const std::string local = dir / (placesName + "/Profiles/x.default-release/Mail/Local Folders");
    EXPECT_THAT(test::FileNamesIn(local), ElementsAre("IncrediMail", "IncrediMail.sbd"));

    test::StoreBuilder(dir / "other")
        .Container("1", "Inbox")
        .Message("1", "b", "Subject: b\r\n\r\nb\r\n")
        .Build();
    const CliResult other = Cli({"-q", dir / "other", "thunderbird"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_THAT(other.err, HasSubstr("folder \"IncrediMail 2\""));
    EXPECT_EQ(test::ReadMboxrd(test::CrLfToLf(test::ReadFile(local + "/IncrediMail.sbd/Inbox"))).size(), 2u)
        << "the first store's folder stays as it was";
}

// --verify reads the profile back after the run. --verify-only reads it
// alone and writes nothing, also while Thunderbird has the profile open:
// reading does it no harm, and the check is worth most then.
TEST_F(ThunderbirdCliTest, VerifiedAfterTheRunAndAloneAlsoWhileThunderbirdIsOpen) {
    MakeProfile();
    const CliResult written = Cli({"-q", "--verify", storeDir, "thunderbird"});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_THAT(written.err, HasSubstr("Verified 2 of 2 messages"));

    const std::string local = profile + "/Mail/Local Folders";
    const std::string inbox = local + "/IncrediMail.sbd/Inbox";
    const std::string mbox = test::ReadFile(inbox);
    test::WriteFile(inbox, mbox.substr(0, mbox.find("\r\nFrom MAILER-DAEMON ") + 2));  // the second one gone
    const auto names = test::FileNamesIn(local + "/IncrediMail.sbd");
    const std::string damaged = test::ReadFile(inbox);
#ifdef _WIN32
    const std::string lockFile = profile + "\\parent.lock";
#else
    const std::string lockFile = profile + "/.parentlock";
#endif
    test::WriteFile(lockFile, "");  // on Windows it goes with Thunderbird's handle
    {
#ifdef _WIN32
        test::FileHeldElsewhere held(lockFile);
#else
        test::LockHeldElsewhere held(lockFile);
#endif
        EXPECT_THAT(Cli({"-q", storeDir, "thunderbird"}).err, HasSubstr("close Thunderbird first"));
        const CliResult alone = Cli({"-q", "--verify-only", storeDir, "thunderbird"});
        EXPECT_EQ(alone.status, 4) << alone.err;
        EXPECT_THAT(alone.err, HasSubstr("Inbox, message 2, \"two\": missing\nVerified 1 of 2 messages"));
    }
    EXPECT_EQ(test::FileNamesIn(local + "/IncrediMail.sbd"), names);
    EXPECT_EQ(test::ReadFile(inbox), damaged);

    // A store that never went into the profile.
    test::StoreBuilder(dir / "other").Container("1", "Inbox").Message("1", "x", "Subject: x\r\n\r\n").Build();
    const CliResult other = Cli({"-q", "--verify-only", dir / "other", "thunderbird:" + profile});
    EXPECT_EQ(other.status, 3);
    EXPECT_THAT(other.err, HasSubstr("There is nothing to verify"));
    EXPECT_THAT(other.err, Not(HasSubstr("Verified")));
}

TEST_F(ThunderbirdCliTest, HelpNamesTheDestination) {
    const CliResult help = Cli({"--help"});
    EXPECT_THAT(help.out, HasSubstr("thunderbird:PROFILE_FOLDER"));
    EXPECT_THAT(help.out, HasSubstr("--list-profiles"));
}

}  // namespace
}  // namespace qb
