// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cli/CliRun.h"
#include "cli/SummaryTable.h"
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"

namespace qb {
namespace {

using test::Cli;
using test::CliResult;
using test::FileNamesIn;
using test::PathExists;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

// Checks how the tool gets from the folder it is given to a store: the folder may be a store, hold
// identities at some depth, or be neither. Other tests cover --list, --all-identities, the making
// of the destination and the text for sizes. The fixture sets up paths but no files, so a test
// builds its stores first. Runs that must not convert are followed by a look at the disk, to show
// that neither the destination nor a stray file has appeared.
class StoreFindingTest : public testing::Test {
protected:
    test::TempDir dir;
    std::string im = dir / "IM";
    std::string first = dir / "IM/Identities/{11111111-AAAA}/Message Store";
    std::string second = dir / "IM/Identities/{22222222-BBBB}/Message Store";

    // An IncrediMail data folder with two identities, of 1 and 2 mailboxes.
    void BuildTwoIdentities() {
        test::StoreBuilder(first)
            .Container("1", "Inbox")
            .Message("1", "a", "A\n")
            .Message("1", "b", "B\n")
            .Build();
        // One mailbox there and two here let the listing show both "1 mailbox" and "2 mailboxes".
        // Each store has two messages, which makes the total of 4 that --all-identities reports.
        test::StoreBuilder(second)
            .Container("1", "Inbox")
            .Container("2", "Sent")
            .Message("1", "c", "C\n")
            .Message("2", "d", "D\n")
            .Build();
        // Must be passed over: the listing may not name it, and --all-identities may not make a
        // folder for it.
        test::MakeDirectory(dir / "IM/Identities/{33333333-CCCC}");  // an identity without a store
    }
};

// <user> and {...} are literal text of the message, not filled in by the tool. The two literals
// join into one string ending in "Message Store".
const std::string kXpPlace =
    "C:\\Documents and Settings\\<user>\\Local Settings\\Application Data\\IM\\Identities\\{...}\\Message "
    "Store";
const std::string kVistaPlace = "C:\\Users\\<user>\\AppData\\Local\\IM\\Identities\\{...}\\Message Store";

TEST_F(StoreFindingTest, AFolderThatIsNoStoreIsExplainedAndNothingIsCreatedInIt) {
    test::MakeDirectory(dir / "photos");
    test::WriteFile(dir / "photos/holiday.jpg", "JPEG");
    // A folder without a database and a path that does not exist get the same explanation.
    for (const std::string& wrong : {dir / "photos", dir / "nowhere"}) {
        const CliResult result = Cli({wrong, dir / "out"});
        EXPECT_EQ(result.status, kExitUsage) << wrong;
        EXPECT_THAT(result.err, AllOf(HasSubstr("\"" + wrong + "\""), HasSubstr("Containers.db"),
                                      HasSubstr(kXpPlace), HasSubstr(kVistaPlace)));
        EXPECT_FALSE(PathExists(dir / "out"));
    }
    // Opening a database by name can create it, so the search for Containers.db must not leave one
    // here or make the missing folder.
    EXPECT_THAT(FileNamesIn(dir / "photos"), ElementsAre("holiday.jpg"));
    EXPECT_FALSE(PathExists(dir / "nowhere"));
}

TEST_F(StoreFindingTest, IdentitiesBelowTheNamedFolderAreListedWithHowToConvertOne) {
    BuildTwoIdentities();
    for (const std::string& named : {im, dir / "IM/Identities"}) {
        const CliResult result = Cli({named, dir / "out"});
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_THAT(result.err, AllOf(HasSubstr("{11111111-AAAA}: 1 mailbox, 2 messages\n    " + first),
                                      HasSubstr("{22222222-BBBB}: 2 mailboxes, 2 messages\n    " + second),
                                      HasSubstr("quillbridge-cli \"" + first + "\" DESTINATION"),
                                      HasSubstr("--all-identities \"" + named + "\" DESTINATION")));
        EXPECT_THAT(result.err, testing::Not(HasSubstr("33333333")));
        EXPECT_FALSE(PathExists(dir / "out"));
    }
    // One identity's folder holds its store.
    EXPECT_THAT(Cli({dir / "IM/Identities/{22222222-BBBB}", dir / "out"}).err,
                HasSubstr("2 mailboxes, 2 messages"));
}

// An older window left an empty Containers.db in folders named as a store.
TEST_F(StoreFindingTest, EmptyDatabaseLeftByAnOlderVersionIsNoStore) {
    BuildTwoIdentities();
    // By file name alone this folder now looks like a store. The tool has to see that the file is
    // empty and go on to the identities below.
    test::WriteFile(im + "/Containers.db", "");
    const CliResult listed = Cli({im, dir / "out"});
    EXPECT_EQ(listed.status, kExitUsage);
    EXPECT_THAT(listed.err, HasSubstr("{11111111-AAAA}: 1 mailbox, 2 messages"));
    EXPECT_THAT(listed.err, HasSubstr("--all-identities \"" + im + "\" DESTINATION"));
    EXPECT_EQ(Cli({"--all-identities", im, dir / "out"}).status, kExitClean);

    test::MakeDirectory(dir / "stick");
    test::WriteFile(dir / "stick/Containers.db", "");
    // A new destination, because the conversion above has filled dir/out and the last check needs
    // a folder that does not exist yet.
    const CliResult alone = Cli({dir / "stick", dir / "out2"});
    EXPECT_EQ(alone.status, kExitUsage);
    EXPECT_THAT(alone.err, HasSubstr("its Containers.db is empty (0 bytes)"));
    EXPECT_THAT(FileNamesIn(dir / "stick"), ElementsAre("Containers.db"));
    EXPECT_FALSE(PathExists(dir / "out2"));
}

TEST_F(StoreFindingTest, AllIdentitiesConvertsEachIntoAFolderOfItsName) {
    BuildTwoIdentities();
    const CliResult result = Cli({"--all-identities", im, dir / "out"});
    EXPECT_EQ(result.status, kExitClean) << result.err;
    EXPECT_THAT(FileNamesIn(dir / "out"), ElementsAre("{11111111-AAAA}", "{22222222-BBBB}"));
    EXPECT_EQ(test::ReadFile(dir / "out/{22222222-BBBB}/Sent/1.eml"), "D\r\n");
    EXPECT_THAT(result.err, HasSubstr("Written 4 of 4 messages to " + dir / "out" + ", 0 errors\n"));
}

TEST_F(StoreFindingTest, DestinationIsMadeWithItsParents) {
    test::StoreBuilder(first).Container("1", "Inbox").Message("1", "a", "A\n").Build();
    const CliResult result = Cli({first, dir / "new/deeper/out"});
    EXPECT_EQ(result.status, kExitClean) << result.err;
    EXPECT_EQ(test::ReadFile(dir / "new/deeper/out/Inbox/1.eml"), "A\r\n");

    // No folder can be made below a regular file. This comes out while the run is creating its
    // destination, hence kExitRunEnded and not the kExitUsage of a refusal.
    test::WriteFile(dir / "a-file", "x");
    const CliResult blocked = Cli({first, dir / "a-file/out"});
    EXPECT_EQ(blocked.status, kExitRunEnded);
    EXPECT_THAT(blocked.err, HasSubstr("Unable to create the folder \"" + dir / "a-file/out" + "\""));
}

TEST_F(StoreFindingTest, ListShowsTheMailboxesAndWritesNothing) {
    // Of the two placeholders in the first message, one names a stored attachment and the other a
    // file that is not there, which gives Inbox its one missing attachment. Its 99 bytes are 94
    // for that message and 5 for "12345".
    test::StoreBuilder(first)
        .Attachment("there.gif", "GIF")
        .Container("1", "Inbox")
        .Container("2", "Sent")
        .Message("1", "a",
                 "Subject: a\n" + test::Placeholder("there.gif") + "\n" + test::Placeholder("gone") + "\n")
        .Message("1", "b", "12345")
        .Message("2", "c", "123")
        .Build();
    const CliResult result = Cli({"--list", first});
    EXPECT_EQ(result.status, kExitClean) << result.err;
    EXPECT_THAT(result.out,
                HasSubstr("  Mailbox  Messages      Size  With attachments  Missing attachments\n"
                          "  Inbox           2  99 bytes                 1                    1\n"
                          "  Sent            1   3 bytes                 0                    0\n"));
    // Listing may not add anything to the store's folder either, such as a journal beside the
    // database.
    EXPECT_THAT(FileNamesIn(first), ElementsAre("Attachments", "Containers.db", "Inbox.imm", "Sent.imm"));
}

TEST_F(StoreFindingTest, ListOfAFolderOfIdentitiesListsEachOfThem) {
    BuildTwoIdentities();
    // A folder of identities is refused as the source of a plain conversion, but --list accepts it
    // and prints a table for each store.
    const CliResult result = Cli({"--list", im});
    EXPECT_EQ(result.status, kExitClean) << result.err;
    // Size is as wide as its widest cell. Here both cells read "2 bytes", so two spaces precede
    // it; in the table above, "99 bytes" pushes "3 bytes" one further.
    EXPECT_THAT(result.out, AllOf(HasSubstr(first + ":\n  Mailbox"), HasSubstr(second + ":\n  Mailbox"),
                                  HasSubstr("  Sent            1  2 bytes")));
    EXPECT_FALSE(PathExists(dir / "out"));
}

TEST(SizeTextTest, SizesAreShownWithTheirUnits) {
    // Units change at powers of 1024, so 1023 is still in bytes, and 1234567890 / 1073741824 =
    // 1.149... is shown as 1.1 GB. The LL is needed because 5 << 40 does not fit a 32-bit int.
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0 bytes"},   {1, "1 byte"},       {1023, "1023 bytes"},   {1024, "1.0 KB"},
        {1536, "1.5 KB"}, {1048576, "1.0 MB"}, {1234567890, "1.1 GB"}, {5LL << 40, "5.0 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace qb
