// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "common/Error.h"
#include "imap/AppendCommand.h"
#include "imap/UploadJournal.h"
#include "support/TempDir.h"

namespace qb::imap {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Checks what the upload journal remembers of each message, and how the UIDs in a server's
// APPENDUID answer are read. The journal tests write through one UploadJournal, let it go out of
// scope, then open the same path again, so that every state they then see comes from the file. The
// scopes matter, since a journal still open refuses a second opening. A message goes from New
// through Sending to Stored, and the keys and the fingerprint here are shared by these tests.
const MessageKey kFirst{"In box", 1, 0x1234};
const MessageKey kSecond{
    "Entw\xC3\xBC"
    "rfe",
    2, 0xabcdef};
const Fingerprint kPrint{120, 0x77};

TEST(UploadJournalTest, RemembersAcrossOpeningsWhatWasSentAndStored) {
    TempDir dir;
    const std::string path = dir / "journal";
    {
        UploadJournal journal(path, "store quill@host:993 prefix");
        EXPECT_EQ(journal.StateOf(kFirst), UploadJournal::State::New);
        // Both are recorded as sending but only the first as stored, so the reopened journal has
        // one message in each state.
        journal.RecordSending({{kFirst, kPrint}, {kSecond, kPrint}});
        // On disk the key 0x1234 and the fingerprint's 0x77 are written in hex, while 120, the
        // UIDVALIDITY 17 and the UID 4 are decimal.
        journal.RecordStored(kFirst, kPrint, 17, 4);
    }
    // Names are one word each: blanks and bytes outside ASCII escaped.
    EXPECT_NE(ReadFile(path).find("In%20box 1 1234 120 77 17 4\n"), std::string::npos) << ReadFile(path);
    EXPECT_NE(ReadFile(path).find("Entw%C3%BCrfe 2"), std::string::npos);

    UploadJournal journal(path, "store quill@host:993 prefix");
    EXPECT_EQ(journal.StateOf(kFirst), UploadJournal::State::Stored);
    EXPECT_EQ(journal.StateOf(kSecond), UploadJournal::State::Sending);
    const UploadJournal::Record first = journal.RecordOf(kFirst);
    EXPECT_EQ(first.fingerprint, kPrint);
    EXPECT_EQ(first.uidValidity, 17u);
    EXPECT_EQ(first.uid, 4u);
    // The time comes from the clock, so only its being set can be checked.
    EXPECT_GT(journal.RecordOf(kSecond).sentAt, 0);
    EXPECT_EQ(journal.StoredTotal(), 1u);
    // The same number with other bytes is another message.
    EXPECT_EQ(journal.StateOf(MessageKey{"In box", 1, 0x9999}), UploadJournal::State::New);
}

TEST(UploadJournalTest, CutsOffALineCutShortByAKill) {
    TempDir dir;
    const std::string path = dir / "journal";
    {
        UploadJournal journal(path, "id");
        journal.RecordSending({{kFirst, kPrint}});
        journal.RecordStored(kFirst, kPrint, 1, 1);
    }
    const std::string whole = ReadFile(path);
    // The tail has no line end and stops inside the fingerprint, "12" of "120 77". Though it
    // begins with "stored", it must not count: the second message has to read as New.
    WriteFile(path, whole + "stored Entw%C3%BCrfe 2 abcdef 12");
    {
        UploadJournal journal(path, "id");
        EXPECT_EQ(journal.StateOf(kFirst), UploadJournal::State::Stored);
        EXPECT_EQ(journal.StateOf(kSecond), UploadJournal::State::New);
        journal.RecordSending({{kSecond, kPrint}});
    }
    // The new record follows the last whole line. Had the torn tail stayed, the record would have
    // been joined to it and the last opening could not read it.
    EXPECT_EQ(ReadFile(path).substr(0, whole.size()), whole);
    UploadJournal journal(path, "id");
    EXPECT_EQ(journal.StateOf(kSecond), UploadJournal::State::Sending);
}

TEST(UploadJournalTest, RefusesAnotherUploadsJournalAndASecondRun) {
    TempDir dir;
    const std::string path = dir / "journal";
    {
        UploadJournal journal(path, "store-a quill@host:993");
        try {
            // The identity is the same, so the refusal can only come from the first journal being
            // still open.
            UploadJournal second(path, "store-a quill@host:993");
            ADD_FAILURE() << "a second run opened the journal";
        } catch (const Error& error) {
            EXPECT_NE(error.message().find("in use by another run"), std::string::npos) << error.message();
        }
    }
    try {
        // The first journal is closed by now, so this refusal is about the identity alone.
        UploadJournal other(path, "store-b quill@host:993");
        ADD_FAILURE() << "the journal of another store was taken";
    } catch (const Error& error) {
        EXPECT_NE(error.message().find("records the uploads of store-a quill@host:993, not of store-b"),
                  std::string::npos)
            << error.message();
    }
    WriteFile(dir / "notes", "my notes\n");
    EXPECT_THROW(UploadJournal(dir / "notes", "id"), Error);
    EXPECT_EQ(ReadFile(dir / "notes"), "my notes\n") << "a file that is no journal is left as it was";
}

// ParseAppendUid expands the set into one UID for each message appended, and gives nothing when
// the number of UIDs differs from the number of messages.
TEST(AppendCommandTest, ReadsTheUidsOfAppendUid) {
    struct Case {
        std::string code;
        std::size_t count;
        std::optional<std::vector<std::uint32_t>> uids;
    };
    // "7,9:10,12" stands for 1 + 2 + 1 = 4 UIDs, which matches the count of 4. Backward ranges, a
    // zero UIDVALIDITY, a trailing comma and other response codes give nothing, as does a range of
    // billions of UIDs for 3 messages.
    const Case cases[] = {
        {"APPENDUID 38505 3955", 1, std::vector<std::uint32_t>{3955}},
        {"appenduid 38505 4:6", 3, std::vector<std::uint32_t>{4, 5, 6}},
        {"APPENDUID 1 7,9:10,12", 4, std::vector<std::uint32_t>{7, 9, 10, 12}},
        {"APPENDUID 1 4:6", 2, std::nullopt},  // more UIDs than messages
        {"APPENDUID 1 4", 2, std::nullopt},    // fewer
        {"APPENDUID 1 6:4", 3, std::nullopt},
        {"APPENDUID 0 4", 1, std::nullopt},
        {"APPENDUID 1 4:4294967295", 3, std::nullopt},
        {"APPENDUID 1", 1, std::nullopt},
        {"APPENDUID 1 4,", 1, std::nullopt},
        {"UIDNEXT 5", 1, std::nullopt},
        {"", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<AppendUids> got = ParseAppendUid(c.code, c.count);
        // An ASSERT, since the comparison below dereferences the expected UIDs, which must then be
        // there.
        ASSERT_EQ(got.has_value(), c.uids.has_value()) << c.code;
        if (got) {
            EXPECT_EQ(got->uids, *c.uids) << c.code;
        }
    }
}

}  // namespace
}  // namespace qb::imap
