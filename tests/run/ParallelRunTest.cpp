// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "files/FileLayer.h"
#include "files/PathNames.h"
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#include "support/RunFixture.h"

namespace qb {
namespace {

using test::Placeholder;

// Checks that a conversion with several jobs cannot be told from one with a single job.
// ConvertWith() runs the store into a folder of its own and returns the view calls in order, the
// output tree and the error; the tests compare these with the outcome of one job, for full runs,
// failed writes and stops. The fixture's store, hooks and faults are shared by the runs of a test,
// so whatever a run uses up has to be set again before the next. The whole suite runs once for
// each output format.
struct StoreCase {
    const char* name;
    std::function<void(test::StoreBuilder&)> build;
};

// Stores with every kind of row a run meets, each with enough messages that
// several are in flight at once.
void ManyMessages(test::StoreBuilder& builder, const std::string& id, const std::string& mailbox, int count) {
    builder.Container(id, mailbox);
    for (int k = 0; k < count; ++k) {
        // Body sizes jump about so that messages take unequal time to write: k = 5 gives 4985
        // bytes, k = 6 gives 982. Every seventh message, from k = 0 on, also holds a placeholder
        // for a.bin, which only the "plain" store supplies.
        builder.Message(id, mailbox + std::to_string(k),
                        "Subject: " + std::to_string(k) + "\n\n" +
                            std::string(static_cast<std::size_t>(k * 997 % 5000), 'x') +
                            (k % 7 == 0 ? "\n" + Placeholder("a.bin") + "\n" : "\n"));
    }
}

const StoreCase kStores[] = {
    {"plain",
     [](test::StoreBuilder& b) {
         b.Attachment("a.bin", std::string(70000, 'a'));
         ManyMessages(b, "1", "Inbox", 40);
         ManyMessages(b, "2", "Sent", 25);
     }},
    {"unreadable rows, an unsafe name, a missing mailbox file",
     [](test::StoreBuilder& b) {
         ManyMessages(b, "1", "Inbox", 20);
         // Position 1 << 24 is 16,777,216, far past what twenty messages of under 5,000 bytes
         // fill. The readable mailbox around these rows and the one after them show whether error
         // lines keep their place among the other reports.
         b.Row("1", 1 << 24, 10, "beyond the end").Row("1", 1 << 25, -4, "negative size");
         b.Container("2", "../outside").Row("2", 0, 5, "unsafe");
         b.Container("3", "Gone").Row("3", 0, 5, "missing file");
         ManyMessages(b, "4", "Sent", 20);
     }},
    {"the error notice in the middle",
     [](test::StoreBuilder& b) {
         ManyMessages(b, "1", "Inbox", 20);
         // A negative position brings the error notice. Messages before it may still be in flight
         // with several jobs, and "Never" gives a reader that runs ahead something to take too
         // early.
         b.Container("2", "Later").Row("2", -5, 3, "negative position");
         ManyMessages(b, "3", "Never", 10);
     }},
    {"a mailbox name that comes back",
     [](test::StoreBuilder& b) {
         ManyMessages(b, "1", "Inbox", 15);
         ManyMessages(b, "2", "Sent", 5);
         // Goes to the same output as the first visit, so writes of the two visits finishing in
         // the wrong order would change the tree.
         ManyMessages(b, "3", "Inbox", 9);
     }},
};

class ParallelRunTest : public test::RunFixture, public testing::WithParamInterface<FileFormat> {
protected:
    struct Outcome {
        std::vector<std::string> calls;
        std::map<std::string, std::string> tree;
        std::string error;
    };

    Outcome ConvertWith(int jobs, const std::string& name) {
        // The folder differs from run to run, so a report or error holding the output path would
        // make the comparisons fail.
        outDir = dir / name;
        test::MakeDirectory(outDir);
        output.format = GetParam();
        output.jobs = jobs;
        // Calls pile up in the view, so without this the outcome would include those of the run
        // before.
        view.calls.clear();
        const std::string error = Convert();
        ExpectReleased();
        return {view.calls, test::Tree(outDir), error};
    }

    void ExpectSameAsOneJob(const std::string& what) {
        const Outcome one = ConvertWith(1, "one");
        // Each job count is compared with the single-job run, not with its neighbour, so a failure
        // points at the count that differs.
        for (int jobs : {2, 4, 8}) {
            const Outcome many = ConvertWith(jobs, "many" + std::to_string(jobs));
            EXPECT_EQ(many.error, one.error) << what << ", " << jobs << " jobs";
            EXPECT_EQ(many.calls, one.calls) << what << ", " << jobs << " jobs";
            EXPECT_EQ(many.tree, one.tree) << what << ", " << jobs << " jobs";
        }
    }
};

TEST_P(ParallelRunTest, ReportsAndOutputAreThoseOfOneJob) {
    for (const StoreCase& storeCase : kStores) {
        test::TempDir storeDirectory;
        storeDir = storeDirectory / "store";
        // A new builder as well as a new folder, since the old one still holds the rows of the
        // previous case.
        builder = test::StoreBuilder(storeDir);
        storeCase.build(builder);
        builder.Build();
        ExpectSameAsOneJob(storeCase.name);
    }
}

// Where a write fails: in the third message of a mailbox's second visit,
// whose files replace those of the first; the first visit's messages are
// smaller than the failing write gets.
void InjectWriteFailure(FileFaults& faults, FileFormat format) {
    // Clears both kinds of fault first, as the fixture keeps them between cases; a case below then
    // sets just one.
    faults.writableBytes = -1;
    faults.writeFault.reset();
    switch (format) {
        case FileFormat::Eml:
            // The 21-byte messages of the first visit stay under the limit of 100 bytes, while the
            // third message of ManyMessages has a body of 1994 and fails. The separator keeps
            // 13.eml from matching.
            faults.writeFault = {{std::string("Inbox") + kDirectorySeparator + "3.eml", 100}};
            break;
        case FileFormat::Mbox:
            // An mbox holds a whole mailbox, so a file name cannot pick out one message. A limit
            // on the bytes of the run is used instead.
            faults.writableBytes = 30000;
            break;
        case FileFormat::Maildir:
            faults.writeFault = {
                {kDirectorySeparator + std::string("3.quillbridge.") + std::to_string(CurrentProcessId()),
                 100}};
            break;
    }
}

struct FailingCase {
    const char* name;
    std::function<void(test::StoreBuilder&)> build;
};

// Stores in which a write fails, each with more messages after the failing
// one than are in flight at once.
const FailingCase kFailingStores[] = {
    {"in the middle of a mailbox", [](test::StoreBuilder& b) { ManyMessages(b, "1", "Inbox", 40); }},
    {"in a mailbox's second visit",
     [](test::StoreBuilder& b) {
         b.Container("1", "Inbox");
         // Six short messages, so that 3.eml exists from this visit before the later one writes it
         // again and fails.
         for (int k = 0; k < 6; ++k) b.Message("1", "first" + std::to_string(k), "Subject: first visit\n");
         ManyMessages(b, "2", "Sent", 8);
         ManyMessages(b, "3", "Inbox", 30);
     }},
    {"just before the next mailboxes",
     [](test::StoreBuilder& b) {
         // With the third of four messages failing, only one more is left in this mailbox, so jobs
         // that run ahead are already into the next ones.
         ManyMessages(b, "1", "Inbox", 4);
         for (const char* later : {"Later", "Last"}) ManyMessages(b, later, later, 20);
     }},
};

// A failing run leaves what one job leaves, the messages counted whole, as
// the window writes files and as the console tool does (exact output).
TEST_P(ParallelRunTest, WriteFailureEndsTheRunAsWithOneJob) {
    for (const FailingCase& failing : kFailingStores) {
        for (const bool exact : {false, true}) {
            test::TempDir storeDirectory;
            storeDir = storeDirectory / "store";
            builder = test::StoreBuilder(storeDir);
            failing.build(builder);
            builder.Build();
            const std::string what = std::string(failing.name) + (exact ? ", exact" : "");
            InjectWriteFailure(files.Faults(), GetParam());
            // The byte budget is spent by the first run: each run gets it afresh.
            const std::int64_t budget = files.Faults().writableBytes;
            output.exact = exact;
            const Outcome one = ConvertWith(1, "one");
            // Without an error here the comparisons below would only match successful runs with
            // each other and prove nothing about failures.
            EXPECT_NE(one.error, "") << what;
            for (int jobs : {3, 8}) {
                files.Faults().writableBytes = budget;
                const Outcome many = ConvertWith(jobs, "many" + std::to_string(jobs));
                EXPECT_EQ(many.error, one.error) << what << ", " << jobs << " jobs";
                EXPECT_EQ(many.calls, one.calls) << what << ", " << jobs << " jobs";
                EXPECT_EQ(many.tree, one.tree) << what << ", " << jobs << " jobs";
            }
            // The next pass uses the same folder names, and files left from this one would end up
            // in its trees.
            std::filesystem::remove_all(test::NativePath(dir / "one"));
            for (int jobs : {3, 8})
                std::filesystem::remove_all(test::NativePath(dir / ("many" + std::to_string(jobs))));
        }
    }
}

TEST_P(ParallelRunTest, StopCompletesWhatIsInFlightAndNothingMore) {
    ManyMessages(builder, "1", "Inbox", 400);
    builder.Build();
    view.onPumpEvents = [&] {
        // ConvertWith() clears the calls, so the count starts afresh with each run.
        if (view.Only("PumpEvents").size() == 3) state.StopRequested = true;
    };
    const Outcome many = ConvertWith(4, "many");
    ASSERT_EQ(many.calls.back(), "ShowNotice Processed has been stopped");
    // Taken before the next run replaces the recorded calls. Messages in flight at the stop are
    // still completed and counted, so this can be more than 3, and it varies with timing.
    const int done = Done();
    ASSERT_GE(done, 3);
    ASSERT_LT(done, 400);
    // Exactly what one job leaves when the stop comes after as many messages.
    view.onPumpEvents = [&] {
        // One job has nothing else in flight, so asking it to stop at message `done` gives the
        // reference for however many the first run completed.
        if (static_cast<int>(view.Only("PumpEvents").size()) == done) state.StopRequested = true;
    };
    const Outcome one = ConvertWith(1, "one");
    EXPECT_EQ(many.calls, one.calls);
    EXPECT_EQ(many.tree, one.tree);
}

// With a pause the reading is paced: at the stop nothing has been written
// beyond what the progress showed, whatever the number of writers.
TEST_P(ParallelRunTest, StopWithAPauseWritesNothingAheadOfTheProgress) {
    ManyMessages(builder, "1", "Inbox", 200);
    builder.Build();
    // Unlike in the test above, the count at the stop is then exactly 3 for each number of jobs,
    // so one hook serves all the runs and they can be compared directly.
    pause = std::chrono::milliseconds(1);
    view.onPumpEvents = [&] {
        if (view.Only("PumpEvents").size() == 3) state.StopRequested = true;
    };
    const Outcome one = ConvertWith(1, "one");
    ASSERT_EQ(Done(), 3);
    for (int jobs : {4, 8}) {
        const Outcome many = ConvertWith(jobs, "many" + std::to_string(jobs));
        EXPECT_EQ(Done(), 3) << jobs << " jobs";
        EXPECT_EQ(many.calls, one.calls) << jobs << " jobs";
        EXPECT_EQ(many.tree, one.tree) << jobs << " jobs";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ParallelRunTest,
                         testing::Values(FileFormat::Eml, FileFormat::Mbox, FileFormat::Maildir),
                         [](const testing::TestParamInfo<FileFormat>& param) {
                             // Used as part of the test name, where googletest takes only letters,
                             // digits and underscores, and each name must be unique.
                             return std::string(FileFormatName(param.param));
                         });

}  // namespace
}  // namespace qb
