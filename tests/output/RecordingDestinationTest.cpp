// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "files/PathNames.h"
#include "output/ConversionRecord.h"
#include "support/MailboxFiles.h"
#include "support/RunFixture.h"

namespace qb {
namespace {

using testing::ElementsAre;

const StoreIdentity kStickStore{"/stick/Message Store", "0123456789abcdef"};

class RecordingDestinationTest : public test::RunFixture {
protected:
    RunAccount account;

    std::string ConvertRecorded(const ConversionRecord& earlier = {}) {
        account = RunAccount();
        options.account = &account;
        const FileRecord record{earlier, kStickStore};
        try {
            ConvertStore(StoreLayout(storeDir), outDir, view, store, state, output, files, options, &record);
        } catch (const Error& error) {
            return error.message();
        }
        return "";
    }
    ConversionRecord Record() const {
        return ConversionRecord::Parse(test::ReadFile(outDir + "/.quillbridge-conversion"));
    }
};

// The record names a mailbox's files before any of them is made, so that a
// run that dies leaves no file the record does not name.
TEST_F(RecordingDestinationTest, AMailboxIsRecordedBeforeItsFilesAreMade) {
    builder.Container("1", "Inbox").Container("2", "Sent");
    builder.Message("1", "a", "A").Message("2", "b", "B").Build();
    output.format = FileFormat::Mbox;
    // Sent.mbox cannot be made: a folder stands where it should be.
    test::MakeDirectory(outDir + "/Sent.mbox");
    EXPECT_THAT(ConvertRecorded(), testing::StartsWith("Unable to create file"));
    const ConversionRecord record = Record();
    ASSERT_EQ(record.conversions.size(), 1u);
    const Conversion& conversion = record.conversions[0];
    EXPECT_EQ(conversion.store.fingerprint, kStickStore.fingerprint);
    EXPECT_EQ(conversion.format, "mbox");
    EXPECT_EQ(conversion.state, Conversion::State::Failed);
    EXPECT_THAT(conversion.written, ElementsAre(WrittenEntry{WrittenEntry::Kind::File, "Inbox.mbox", "Inbox"},
                                                WrittenEntry{WrittenEntry::Kind::File, "Sent.mbox", "Sent"}));
}

// What the store's earlier run wrote and this one did not write again goes
// once the run is complete, and stays after a stop.
TEST_F(RecordingDestinationTest, ACompleteRunRemovesWhatAnEarlierRunWroteAndItDidNot) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Message("1", "b", "B").Build();
    ConversionRecord earlier;
    Conversion& old = earlier.Of(kStickStore);
    old.format = "eml";
    earlier.Add(old, {WrittenEntry::Kind::Folder, "Gone", "Gone"});
    earlier.Add(old, {WrittenEntry::Kind::Folder, "Inbox", "Inbox"});
    test::MakeDirectory(outDir + "/Gone");
    test::WriteFile(outDir + "/Gone/1.eml", "from a mailbox the store no longer has");
    test::WriteFile(outDir + "/Gone/mine.txt", "not written by the tool");

    view.onPumpEvents = [&] { state.StopRequested = true; };
    ASSERT_EQ(ConvertRecorded(earlier), "");
    EXPECT_EQ(Record().conversions.at(0).state, Conversion::State::Stopped);
    EXPECT_TRUE(test::PathExists(outDir + "/Gone/1.eml"));

    view.onPumpEvents = nullptr;
    ASSERT_EQ(ConvertRecorded(Record()), "");
    const ConversionRecord record = Record();
    const Conversion& complete = record.conversions.at(0);
    EXPECT_EQ(complete.state, Conversion::State::Complete);
    EXPECT_THAT(complete.written, ElementsAre(WrittenEntry{WrittenEntry::Kind::Folder, "Inbox", "Inbox"}));
    EXPECT_THAT(test::FileNamesIn(outDir + "/Gone"), ElementsAre("mine.txt"));
    EXPECT_THAT(test::FileNamesIn(outDir + "/Inbox"), ElementsAre("1.eml", "2.eml"));
}

}  // namespace
}  // namespace qb
