// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/Error.h"
#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "find/StoreSurvey.h"
#include "support/MailboxFiles.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"

namespace qb {
namespace {

using testing::HasSubstr;

// Builds small stores on disk and checks what SurveyStore reads from their database: messages per
// mailbox, rows that belong to none, the identity that tells a copy from a changed store, and the
// refusal of a database it cannot use. The builder writes into storeDir, and Build() has to come
// before Survey. The members are initialised in the order they stand, and storeDir needs dir as
// the builder needs storeDir, so that order must stay. Refusal turns a thrown Error into its
// message and gives "(taken)" when none came, so a store accepted by mistake fails the comparison.
class StoreSurveyTest : public testing::Test {
protected:
    test::TempDir dir;
    std::string storeDir = dir / "store";
    test::StoreBuilder builder{storeDir};
    FileSystem files;

    StoreSurvey Survey(const std::string& folder) { return SurveyStore(StoreLayout(folder), files); }
    std::string Refusal(const std::string& folder) {
        try {
            Survey(folder);
        } catch (const Error& error) {
            return error.message();
        }
        return "(taken)";
    }
};

TEST_F(StoreSurveyTest, CountsEveryMailboxsMessagesInTheOrderOfTheRun) {
    // Added out of order, so the order in the result cannot be that of insertion. {A} and {C}
    // share the name Inbox.
    builder.Container("{B}", "Sent").Container("{A}", "Inbox").Container("{C}", "Inbox").Container("{D}", "");
    builder.Message("{A}", "a", "1").Message("{A}", "b", "2").Message("{B}", "c", "3");
    // {D} has a container without a name and {Z} has no container at all; rows of both kinds are
    // counted but belong to no mailbox.
    builder.Message("{C}", "d", "4").Row("{D}", 0, 1, "nowhere").Row("{Z}", 0, 1, "no container");
    builder.Build();
    const StoreSurvey survey = Survey(storeDir);
    ASSERT_EQ(survey.mailboxes.size(), 2u);
    // By ContainerID: {A} Inbox, {B} Sent, {C} Inbox again.
    EXPECT_EQ(survey.mailboxes[0].name, "Inbox");
    // Two messages of {A} and one of {C}, joined because the names are equal.
    EXPECT_EQ(survey.mailboxes[0].messages, 3);
    EXPECT_EQ(survey.mailboxes[1].name, "Sent");
    EXPECT_EQ(survey.mailboxes[1].messages, 1);
    // Two rows of {A} and one each of {B}, {C}, {D} and {Z} make 6; without the last two,
    // Messages() gives 4.
    EXPECT_EQ(survey.rows, 6);
    EXPECT_EQ(survey.rowsWithoutMailbox, 2);
    EXPECT_EQ(survey.Messages(), 4);
    // The identity holds the resolved path, so the expected one is resolved too; a temporary
    // directory reached through a link would otherwise differ.
    EXPECT_EQ(survey.identity.path, std::filesystem::canonical(storeDir).string());
    EXPECT_EQ(survey.identity.fingerprint.size(), 16u);
}

TEST_F(StoreSurveyTest, ACopyIsTheSameStoreAndAChangedStoreIsNot) {
    builder.Container("{A}", "Inbox").Message("{A}", "a", "one").Message("{A}", "b", "two").Build();
    const StoreIdentity original = Survey(storeDir).identity;
    // The copy has the same content in another place, so SameStoreAs cannot go by the path.
    std::filesystem::copy(storeDir, dir / "copy", std::filesystem::copy_options::recursive);
    const StoreIdentity copy = Survey(dir / "copy").identity;
    EXPECT_TRUE(copy.SameStoreAs(original));
    EXPECT_NE(copy.path, original.path);

    // The same store with one message more, which adds a header row.
    test::StoreBuilder(dir / "more")
        .Container("{A}", "Inbox")
        .Message("{A}", "a", "one")
        .Message("{A}", "b", "two")
        .Message("{A}", "c", "three")
        .Build();
    EXPECT_FALSE(Survey(dir / "more").identity.SameStoreAs(original));
    // The same messages again, with only the mailbox's name changed.
    test::StoreBuilder(dir / "renamed")
        .Container("{A}", "Inbox2")
        .Message("{A}", "a", "one")
        .Message("{A}", "b", "two")
        .Build();
    EXPECT_FALSE(Survey(dir / "renamed").identity.SameStoreAs(original));
}

// The fingerprint is made of the containers' mailbox names and of each
// header row's ContainerID, MsgPos and LightMsgSize as text: the value of a
// known store is fixed (a destination's record holds it from run to run),
// the other columns leave it as it is, and a size changes it.
TEST_F(StoreSurveyTest, TheFingerprintIsFixedAndReadsTheRowsPlacesOnly) {
    builder.Container("{A}", "Inbox").Container("{B}", "Sent");
    builder.Row("{A}", 0, 10, "one").Row("{A}", 10, 20, "two").Row("{B}", 0, 5, "three").Build();
    const std::string database = storeDir + "/Containers.db";
    // When this value no longer comes out, the computation has changed, and a destination's record
    // would no longer match the store it was made from.
    const std::string kFingerprint = "ef1808c97d599960";
    EXPECT_EQ(Survey(storeDir).identity.fingerprint, kFingerprint);
    // Adding the same 100 to each HeaderID keeps the rows in their order, so only the values are
    // put to the test.
    test::ExecSql(database, "UPDATE Headers SET Subject = 'other', HeaderID = HeaderID + 100");
    EXPECT_EQ(Survey(storeDir).identity.fingerprint, kFingerprint);
    // One row's size goes from 10 to 11. The condition names the container too, because {B} also
    // has a row at MsgPos 0.
    test::ExecSql(database, "UPDATE Headers SET LightMsgSize = 11 WHERE MsgPos = 0 AND ContainerID = '{A}'");
    EXPECT_NE(Survey(storeDir).identity.fingerprint, kFingerprint);
}

// One way to spoil a store. The name serves as the folder in the temporary directory and as the
// label of a failure; says is the part of the message that tells this case from others.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& store)> make;
    std::string says;
};

TEST_F(StoreSurveyTest, ADatabaseThatIsNoStoreIsNamedWithWhatIsWrongAndNothingIsCreated) {
    const DamageCase cases[] = {
        {"missing", [](const std::string& store) { test::MakeDirectory(store); },
         "There is no store database"},
        {"empty",
         [](const std::string& store) {
             test::MakeDirectory(store);
             test::WriteFile(store + "/Containers.db", "");
         },
         "is empty (0 bytes)"},
        {"not SQLite",
         [](const std::string& store) {
             test::MakeDirectory(store);
             // Long enough to hold a whole SQLite header of 100 bytes, so it is the content that
             // gives the file away and not its length.
             test::WriteFile(store + "/Containers.db", std::string(4096, 'x'));
         },
         "is not an SQLite database"},
        {"shorter than a header",
         [](const std::string& store) {
             test::MakeDirectory(store);
             // Begins as an SQLite header does but ends after 6 bytes.
             test::WriteFile(store + "/Containers.db", "SQLite");
         },
         "is not an SQLite database"},
        {"another program's database",
         [](const std::string& store) {
             test::MakeDirectory(store);
             // A valid SQLite file, so the refusal comes only when the store's first table is
             // asked for.
             test::ExecSql(store + "/Containers.db", "CREATE TABLE photos (name TEXT)");
         },
         "cannot be read: no such table: CommonData"},
        {"no headers",
         [](const std::string& store) {
             test::StoreBuilder(store).Build();
             // The builder makes the other tables, so the survey gets past CommonData and stops at
             // Headers.
             test::ExecSql(store + "/Containers.db", "DROP TABLE Headers");
         },
         "cannot be read: no such table: Headers"},
    };
    for (const DamageCase& damage : cases) {
        const std::string store = dir / damage.name;
        damage.make(store);
        // Listed after the damage and before the survey. For the missing database the list is
        // empty and must stay so, since SQLite by default creates a file that is not there.
        const std::vector<std::string> before = test::FileNamesIn(store);
        const std::string refusal = Refusal(store);
        EXPECT_THAT(refusal, HasSubstr("\"" + dir / (std::string(damage.name) + "/Containers.db") + "\""))
            << damage.name;
        EXPECT_THAT(refusal, HasSubstr(damage.says)) << damage.name;
        EXPECT_EQ(test::FileNamesIn(store), before) << damage.name;
    }
}

}  // namespace
}  // namespace qb
