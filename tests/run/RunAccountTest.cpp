// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/Placeholder.h"
#include "support/RunFixture.h"

namespace qb {
namespace {

using test::Placeholder;
using testing::ElementsAre;
using testing::Field;

// Converts small built stores with a RunAccount attached and checks what the account says
// afterwards: rows read, messages written, mailboxes skipped, attachments missing and how the run
// ended. The tests fill the fixture's builder, call Build(), and then run Convert(), which returns
// an empty string or the text of the error that ended the run. Stops are injected through the
// view's PumpEvents hook and write failures through the file faults, so each ending can be
// provoked at a known message.
class RunAccountTest : public test::RunFixture {
protected:
    RunAccount account;

    // Starts from a fresh account so that a second run in the same test does not add to the first
    // one's counts. The options hold only a pointer, so the account is a member that outlives the
    // call.
    std::string ConvertCounting(int jobs) {
        output.jobs = jobs;
        account = RunAccount();
        options.account = &account;
        return Convert();
    }

    // Lays out eight rows: one whose container has an empty name, four in Inbox, two under a name
    // that leads out of the output folder, and one whose mailbox file does not exist.
    void BuildStoreWithEveryKindOfRow() {
        builder.Attachment("there.gif", "GIF");
        builder.Container("1", "Inbox").Container("2", "../escape").Container("3", "Gone").Container("4", "");
        builder.Row("4", 0, 1, "no mailbox");
        builder.Message("1", "one",
                        "Subject: one\n" + Placeholder("there.gif") + "\n" + Placeholder("lost.doc") + "\n");
        // Position 1048576 lies far beyond the few bytes of Inbox, so reading fails. It also sorts
        // this row behind message "three", which makes it row 4 although it is added second.
        builder.Row("1", 1 << 20, 5, "unreadable");
        builder.Message("1", "two", "Subject: two\n\nplain\n");
        builder.Message("1", "three", "Subject: three\n" + Placeholder("../../etc/passwd") + "\n");
        builder.Row("2", 0, 3, "unsafe").Row("2", 3, 3, "unsafe too");
        builder.Row("3", 0, 3, "file missing");
        builder.Build();
    }
};

TEST_F(RunAccountTest, EveryRowIsAccountedForWhateverTheThreads) {
    BuildStoreWithEveryKindOfRow();
    for (int jobs : {1, 4}) {
        ASSERT_EQ(ConvertCounting(jobs), "");
        // 1 row without mailbox + 4 in Inbox + 2 in "../escape" + 1 in "Gone" = 8.
        EXPECT_EQ(account.Total(), 8);
        EXPECT_EQ(account.RowsWithoutMailbox(), 1);
        EXPECT_EQ(account.RowsNotReached(), 0);
        // Messages one, two and three. A missing attachment does not keep its message from being
        // written.
        EXPECT_EQ(account.Written(), 3);
        EXPECT_EQ(account.HowItEnded(), RunAccount::Ending::Completed);
        // Two rows use this name, but it is listed once.
        EXPECT_THAT(account.UnsafeNames(), ElementsAre("../escape"));
        const auto& boxes = account.Mailboxes();
        // There are four containers but three mailboxes: the one with the empty name shows up in
        // RowsWithoutMailbox() instead.
        ASSERT_EQ(boxes.size(), 3u) << jobs;
        const RunAccount::Mailbox& inbox = boxes[0];
        EXPECT_EQ(inbox.name, "Inbox");
        EXPECT_EQ(inbox.rows, 4);
        EXPECT_EQ(inbox.written, 3);
        // Messages one and three. The latter counts although its only attachment is missing.
        EXPECT_EQ(inbox.withAttachments, 2);
        ASSERT_EQ(inbox.unreadable.size(), 1u);
        EXPECT_EQ(inbox.unreadable[0].row, 4);  // rows come by MsgPos
        EXPECT_EQ(inbox.unreadable[0].subject, "unreadable");
        EXPECT_EQ(inbox.unreadable[0].error, "Stream read error");
        EXPECT_THAT(
            inbox.missingAttachments,
            ElementsAre(testing::AllOf(Field(&RunAccount::MissingAttachment::message, 1),
                                       Field(&RunAccount::MissingAttachment::name, "lost.doc")),
                        testing::AllOf(Field(&RunAccount::MissingAttachment::message, 3),
                                       Field(&RunAccount::MissingAttachment::name, "../../etc/passwd"))));
        EXPECT_EQ(boxes[1].name, "../escape");
        EXPECT_EQ(boxes[1].rows, 2);
        EXPECT_THAT(boxes[1].skipped, testing::HasSubstr("is not a plain folder name"));
        EXPECT_EQ(boxes[2].rows, 1);
        EXPECT_THAT(boxes[2].skipped, testing::StartsWith("Unable to open file"));
    }
}

TEST_F(RunAccountTest, RowsAfterAStopAreNotReached) {
    builder.Container("1", "Inbox");
    for (int k = 0; k < 30; ++k) builder.Message("1", "m", "body");
    builder.Build();
    // Asks for the stop once two PumpEvents calls are on record, so the run is cut at a known
    // point.
    view.onPumpEvents = [&] {
        if (view.Only("PumpEvents").size() == 2) state.StopRequested = true;
    };
    for (int jobs : {1, 4}) {
        // Without this the second run would start with the first run's calls on record, the count
        // would never equal 2 again and no stop would come.
        view.calls.clear();
        ASSERT_EQ(ConvertCounting(jobs), "");
        // Workers may have written every message before the stop came: then
        // it stopped nothing.
        EXPECT_EQ(account.HowItEnded(),
                  account.Written() == 30 ? RunAccount::Ending::Completed : RunAccount::Ending::Stopped);
        EXPECT_EQ(account.Written(), Done());
        // Rows read and rows not reached must add up to the 30 in the store: with 2 read, 28 are
        // left.
        EXPECT_EQ(account.RowsNotReached(), 30 - account.Mailboxes()[0].rows);
        EXPECT_EQ(account.Mailboxes()[0].rows, account.Written()) << "a row read counts only once done";
    }
}

TEST_F(RunAccountTest, AnErrorThatEndsTheRunIsItsEnding) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Message("1", "b", "B").Build();
    // The fault is tied to the second message's file, so the first message is written and still
    // counts.
    files.Faults().writeFault = {{"2.eml", 0}};
    EXPECT_EQ(ConvertCounting(1), "Stream write error");
    EXPECT_EQ(account.HowItEnded(), RunAccount::Ending::Failed);
    EXPECT_EQ(account.EndingMessage(), "Stream write error");
    EXPECT_EQ(account.Written(), 1);
}

// A stop asked for in the event handling after the last message: every
// message is written, so the run is complete. The window shows its stop
// notice all the same; the console tool does not.
TEST_F(RunAccountTest, AStopAfterTheLastMessageStopsNothing) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Message("1", "b", "B").Build();
    view.onPumpEvents = [&] {
        if (view.Only("PumpEvents").size() == 2) state.StopRequested = true;
    };
    for (const bool noticeLateStop : {true, false}) {
        // Lets the hook's count reach 2 again and keeps the notices of the two runs apart.
        view.calls.clear();
        options.noticeLateStop = noticeLateStop;
        ASSERT_EQ(ConvertCounting(1), "");
        EXPECT_EQ(account.HowItEnded(), RunAccount::Ending::Completed);
        EXPECT_EQ(account.Written(), 2);
        EXPECT_EQ(view.Only("ShowNotice").size(), noticeLateStop ? 1u : 0u);
    }
}

TEST_F(RunAccountTest, MailboxesGivenBeforeTheRunKeepTheirCountsWhenTheRunStops) {
    builder.Container("1", "Inbox").Container("2", "Sent");
    // The rows are added alternately, but the run takes one mailbox after the other. A stop after
    // two messages therefore finds both in Inbox and none in Sent.
    for (int k = 0; k < 5; ++k) builder.Message("1", "in", "I").Message("2", "out", "O");
    builder.Build();
    view.onPumpEvents = [&] {
        if (view.Only("PumpEvents").size() == 2) state.StopRequested = true;
    };
    // Set up by hand, since ConvertCounting() would replace the account and lose the expected
    // counts.
    options.account = &account;
    account = RunAccount();
    account.Expect("Inbox", 5);
    account.Expect("Sent", 5);
    output.jobs = 1;
    ASSERT_EQ(Convert(), "");
    ASSERT_EQ(account.Mailboxes().size(), 2u);
    EXPECT_EQ(account.Mailboxes()[0].messages, 5);
    EXPECT_EQ(account.Mailboxes()[0].rows, 2);
    EXPECT_EQ(account.Mailboxes()[1].messages, 5);
    EXPECT_EQ(account.Mailboxes()[1].rows, 0);
    // 10 messages expected, 2 rows read, 8 left: 3 in Inbox and 5 in Sent.
    EXPECT_EQ(account.MessagesNotReached(), 8);
    EXPECT_EQ(account.Messages(), 10);
}

TEST_F(RunAccountTest, TheErrorNoticeIsItsEnding) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Row("1", -3, 1, "negative").Build();
    // The run returns no error text here, so the ending in the account is what tells it from a
    // completed run.
    EXPECT_EQ(ConvertCounting(1), "");
    EXPECT_EQ(account.HowItEnded(), RunAccount::Ending::ErrorNotice);
}

}  // namespace
}  // namespace qb
