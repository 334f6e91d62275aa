// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/Error.h"
#include "files/FileSystem.h"
#include "output/ConversionRecord.h"
#include "support/MailboxFiles.h"
#include "support/TempDir.h"

namespace qb {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Checks the record of past conversions kept in an output folder: that it survives writing and
// reading, finds a store again, tells which conversion owns an entry, and refuses damaged text.
// Most of the tests start from the same record of two conversions, one stopped and one complete,
// for the two stores named here. Of() finds or adds a conversion, Add() files a written entry
// under it, and Find() and OwnerOf() look them up by store and by name in the output folder.
// Read() takes a folder, Parse() the bare text.
const StoreIdentity kStore{"/media/usb/IM/Identities/{A}/Message Store", "00112233445566aa"};
const StoreIdentity kOther{"/media/usb/Message Store", "ffeeddccbbaa9988"};

// Each conversion is filled in completely before Of() is called for the next, so no reference is
// used after the record has grown.
ConversionRecord TwoConversions() {
    ConversionRecord record;
    Conversion& first = record.Of(kStore);
    first.format = "maildir";
    first.state = Conversion::State::Stopped;
    // Names from a store may hold any byte, the record's own separators too.
    record.Add(first, {WrittenEntry::Kind::Folder, "In\tbox\\x", "In\tbox\\x"});
    // A raw CR LF would break the entry's line in two, and a lone \xE9 is not valid UTF-8; both
    // must come back byte for byte.
    record.Add(first, {WrittenEntry::Kind::Folder, "Line\r\nbreak \xE9", "Line\r\nbreak \xE9"});
    Conversion& second = record.Of(kOther);
    second.format = "mbox";
    second.state = Conversion::State::Complete;
    record.Add(second, {WrittenEntry::Kind::File, "Sent.mbox", "Sent"});
    return record;
}

TEST(ConversionRecordTest, WrittenAndReadBackAsItWasWithAnyBytesInItsNames) {
    test::TempDir dir;
    FileSystem files;
    // A folder without a record is no error, unlike one whose record is damaged.
    EXPECT_EQ(ConversionRecord::Read(dir.path(), files), std::nullopt);

    const ConversionRecord record = TwoConversions();
    record.Write(dir.path(), files);
    EXPECT_THAT(test::FileNamesIn(dir.path()), ElementsAre(".quillbridge-conversion"));
    const std::optional<ConversionRecord> read = ConversionRecord::Read(dir.path(), files);
    ASSERT_TRUE(read);
    // Equal texts alone would not show a field that Text() leaves out, so the fields are compared
    // one by one below.
    EXPECT_EQ(read->Text(), record.Text());
    ASSERT_EQ(read->conversions.size(), 2u);
    const Conversion& first = read->conversions[0];
    EXPECT_EQ(first.store.path, kStore.path);
    EXPECT_EQ(first.store.fingerprint, kStore.fingerprint);
    EXPECT_EQ(first.format, "maildir");
    EXPECT_EQ(first.state, Conversion::State::Stopped);
    EXPECT_THAT(
        first.written,
        ElementsAre(WrittenEntry{WrittenEntry::Kind::Folder, "In\tbox\\x", "In\tbox\\x"},
                    WrittenEntry{WrittenEntry::Kind::Folder, "Line\r\nbreak \xE9", "Line\r\nbreak \xE9"}));
    EXPECT_EQ(read->conversions[1].written[0].kind, WrittenEntry::Kind::File);
    // One line per field: the escapes keep the file's lines whole.
    EXPECT_THAT(test::ReadFile(ConversionRecord::PathIn(dir.path())),
                HasSubstr("written\tfolder\tIn\\tbox\\\\x\tIn\\tbox\\\\x\n"));
}

TEST(ConversionRecordTest, TheSameStoreIsFoundByItsFingerprintWhereverItLies) {
    ConversionRecord record = TwoConversions();
    // Another path with the same fingerprint: the fingerprint decides, as the next checks show
    // from both sides. The old path with a different fingerprint finds nothing.
    const StoreIdentity copied{"/home/me/rescued/Message Store", kStore.fingerprint};
    ASSERT_NE(record.Find(copied), nullptr);
    EXPECT_EQ(record.Find(copied)->format, "maildir");
    EXPECT_EQ(record.Find({kStore.path, "0000000000000000"}), nullptr) << "the store has changed since";
    EXPECT_EQ(record.Find({kStore.path, ""}), nullptr);
    // Of() takes the new place of the store.
    EXPECT_EQ(record.Of(copied).store.path, copied.path);
    // Of() updated the conversion it found; a third one would mean that moving a store loses its
    // history.
    EXPECT_EQ(record.conversions.size(), 2u);

    EXPECT_EQ(record.OwnerOf("Sent.mbox")->format, "mbox");
    EXPECT_EQ(record.OwnerOf("In\tbox\\x")->format, "maildir");
    // "Sent" is the entry's third field; OwnerOf() goes by the second, the name in the output
    // folder.
    EXPECT_EQ(record.OwnerOf("Sent"), nullptr);
}

// Adding the other conversion's entry moves it: the first has its two folders and Sent.mbox, 3
// entries, and adding it twice makes no fourth. The other conversion stays in the record with
// nothing written.
TEST(ConversionRecordTest, AnEntryWrittenAgainBelongsToTheConversionThatWroteItLast) {
    ConversionRecord record = TwoConversions();
    Conversion& first = *record.Find(kStore);
    record.Add(first, {WrittenEntry::Kind::File, "Sent.mbox", "Sent"});
    record.Add(first, {WrittenEntry::Kind::File, "Sent.mbox", "Sent"});
    EXPECT_EQ(record.OwnerOf("Sent.mbox"), record.Find(kStore));
    EXPECT_EQ(record.Find(kStore)->written.size(), 3u);
    EXPECT_TRUE(record.Find(kOther)->written.empty());
}

// OwnerOf() answers for names directly in the output folder, so the nested file's last part,
// "Inbox", has no owner. EntryAt() looks up the whole path within one conversion.
TEST(ConversionRecordTest, NestedEntriesBelongToTheirFirstLevel) {
    ConversionRecord record;
    Conversion& conversion = record.Of(kStore);
    record.Add(conversion, {WrittenEntry::Kind::Folder, "IncrediMail.sbd", ""});
    record.Add(conversion, {WrittenEntry::Kind::File, "IncrediMail.sbd/Inbox", "Inbox"});
    EXPECT_EQ(record.OwnerOf("IncrediMail.sbd"), &record.conversions[0]);
    EXPECT_EQ(record.OwnerOf("Inbox"), nullptr);
    EXPECT_NE(conversion.EntryAt("IncrediMail.sbd/Inbox"), nullptr);
}

TEST(ConversionRecordTest, LinesOfLaterVersionsArePassedOverAndDamageIsNamed) {
    // The "verified" line is an unknown field in a version 1 record: it is skipped and the
    // "written" line after it still counts. A higher version number is refused, as the table below
    // shows.
    const ConversionRecord later = ConversionRecord::Parse(
        "quillbridge-conversion-record\t1\nconversion\nstore\t/s\nfingerprint\tab\nformat\teml\n"
        "state\tcomplete\nverified\t12\nwritten\tfolder\tInbox\tInbox\n");
    ASSERT_EQ(later.conversions.size(), 1u);
    EXPECT_EQ(later.conversions[0].written.size(), 1u);

    const std::pair<std::string, std::string> damaged[] = {
        {"", "it is empty"},
        {"something else\n", "line 1: it does not begin as a record does"},
        {"quillbridge-conversion-record\t2\n", "line 1: it is of version 2, not 1"},
        {"quillbridge-conversion-record\t1\nstore\t/s\n", "line 2: \"store\" comes before any conversion"},
        {"quillbridge-conversion-record\t1\nconversion\nstate\tdone\n", "line 3: an unknown state \"done\""},
        {"quillbridge-conversion-record\t1\nconversion\nwritten\tfolder\tInbox\n",
         "line 3: a \"written\" line"},
        {"quillbridge-conversion-record\t1\nconversion\nstore\t/s\\", "line 3: its last line does not end"},
        {"quillbridge-conversion-record\t1\nconversion\nstore\t/s\\q\n", "line 3: an unknown escape \"\\q\""},
    };
    for (const auto& [text, why] : damaged) {
        try {
            ConversionRecord::Parse(text);
            ADD_FAILURE() << "taken: " << text;
        } catch (const Error& error) {
            // The message must name the cause, not merely be an error. Another type of exception
            // is not caught here and fails the test.
            EXPECT_THAT(error.message(), HasSubstr(why)) << text;
        }
    }

    test::TempDir dir;
    FileSystem files;
    test::WriteFile(dir / ".quillbridge-conversion", "not a record\n");
    try {
        ConversionRecord::Read(dir.path(), files);
        ADD_FAILURE() << "a damaged record was taken";
    } catch (const Error& error) {
        // Read() adds the file's path to the cause that Parse() gives, so a user can tell which
        // record is damaged.
        EXPECT_THAT(error.message(), HasSubstr("\"" + dir / ".quillbridge-conversion" + "\""));
        EXPECT_THAT(error.message(), HasSubstr("it does not begin as a record does"));
    }
}

}  // namespace
}  // namespace qb
