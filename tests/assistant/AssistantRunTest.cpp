// SPDX-License-Identifier: GPL-3.0-or-later
// Runs of the assistant window as a person makes them, on stores the tests
// build in a home folder of their own: what each kind of destination holds
// afterwards (what the console tool's run writes for the same choice), a
// stop, a folder that is no store, an error that ends the run, the report,
// and the window answering while the run goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <set>

#include "AssistantFixture.h"
#include "assistant/DestinationPage.h"
#include "assistant/NamedLabel.h"
#include "assistant/ProgressPage.h"
#include "assistant/ResultPage.h"
#include "assistant/StorePage.h"
#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "output/FileConversion.h"
#include "run/RunState.h"
#include "store/StoreComponents.h"
#include "support/RecordingView.h"
#include "support/StoreBuilder.h"

namespace qb::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Every file below `folder` by its path inside it, with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder) {
    // Keyed by path, so two listings compare equal with == whatever order the disk hands its
    // entries out in.
    std::map<std::string, std::string> files;
    const std::filesystem::path root = NativePath(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = Utf8Path(std::filesystem::relative(entry.path(), root));
        // A folder is entered with the marker "<folder>" in place of bytes, so an empty folder
        // present in one tree and absent from the other still counts as a difference. The stop
        // test filters on the same marker to count files alone.
        files[path] = entry.is_regular_file() ? ReadFile(Utf8Path(entry.path())) : "<folder>";
    }
    return files;
}

// What the console tool's file run writes for the store in `format`.
std::map<std::string, std::string> ConsoleToolTree(const std::string& store, FileFormat format,
                                                   const std::string& out) {
    RecordingView view;
    StoreComponents components;
    RunState state;
    FileSystem files;
    RunOptions options;
    options.pause = std::chrono::milliseconds(0);
    MakeDirectory(out);
    // Converts directly, with neither the window nor a command line between, so the tree returned
    // depends on the store and the format alone and can serve as the expected value.
    ConvertStore(StoreLayout(store), out, view, components, state, FileOutput{format, 1}, files, options);
    return Tree(out);
}

// SetUp builds the store but opens no window. Each test calls Open itself, after it has laid out
// the other files or stores it needs and with the pause that suits it.
class AssistantRunTest : public AssistantFixture {
protected:
    std::string store;

    void SetUp() override {
        // Twelve messages over three mailboxes make four in each, which the summary table is
        // checked for. The store lies several folders below the home folder, so the window's
        // search has to go down to find it.
        store = Store("Documents/old pc/IM/Identities/{8A3C}/Message Store",
                      {"Inbox", "Sent Items", "Drafts"}, 12);
    }

    std::string Heading() const { return window->heading()->text().toStdString(); }
    std::string Result() const { return window->resultPage()->resultLabel()->text().toStdString(); }
    std::string Problem() const {
        NamedLabel* problem = window->resultPage()->problemLabel();
        // A hidden label reads as "", so a test sees only a problem that a person would see too.
        return problem->isVisible() ? problem->text().toStdString() : "";
    }
    // Goes through Type rather than setText, so the page gets the same key presses and loss of
    // focus as from a person.
    void SetFolder(const std::string& folder) {
        Type(window->destinationPage()->folderField(), QString::fromStdString(folder));
    }
};

// Runs the window once for each way of writing files and compares the whole tree, paths and bytes,
// with that of a direct conversion of the same store.
TEST_F(AssistantRunTest, AFolderOfFilesHoldsWhatTheConsoleToolWritesForTheSameChoice) {
    struct Case {
        const char* what;
        DestinationKind kind;
        int format;  // the index in Format, for a folder of files
        FileFormat written;
    };
    // A format of -1 leaves the format box alone: Apple Mail is a destination of its own, and mbox
    // is expected there without anybody choosing it.
    const Case cases[] = {
        {".eml files", DestinationKind::Folder, 0, FileFormat::Eml},
        {"mbox", DestinationKind::Folder, 1, FileFormat::Mbox},
        {"Maildir", DestinationKind::Folder, 2, FileFormat::Maildir},
        {"Apple Mail", DestinationKind::AppleMail, -1, FileFormat::Mbox},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        ToDestination(c.kind);
        // The counter gives each case its own pair of folders, "Rescued 1" beside "Console 1" and
        // so on, so no run finds the files of an earlier one.
        const std::string out = home / ("Rescued " + std::to_string(++n));
        SetFolder(out);
        if (c.format >= 0) window->destinationPage()->formatBox()->setCurrentIndex(c.format);
        StartAndWait();
        EXPECT_EQ(Heading(), "Done");
        EXPECT_THAT(Result(), HasSubstr("12 of 12 messages were written"));
        EXPECT_EQ(window->resultPage()->summaryTable()->rowCount(), 3);
        // Row 1 is the second mailbox. Column 0 holds its name and column 2 the number written: 12
        // messages over 3 mailboxes, so 4.
        EXPECT_EQ(window->resultPage()->summaryTable()->item(1, 0)->text(), "Sent Items");
        EXPECT_EQ(window->resultPage()->summaryTable()->item(1, 2)->text(), "4");
        const auto written = Tree(out);
        EXPECT_EQ(written, ConsoleToolTree(store, c.written, home / ("Console " + std::to_string(n))));
        // Two empty trees would be equal as well, so the comparison above proves something only if
        // the tree has entries: at least one for each of the three mailboxes.
        EXPECT_GE(written.size(), 3u);
        // The next case opens a window of its own, so neither the step nor the choices of this one
        // carry over.
        window.reset();
    }
}

TEST_F(AssistantRunTest, TheFourStepsArePictured) {
    // With 150 ms a message the twelve messages take nearly two seconds, long enough to catch the
    // third step while it is still moving.
    Open(std::chrono::milliseconds(150));
    Screenshot("assistant-offscreen-1-store.png");
    ToDestination(DestinationKind::Folder);
    Screenshot("assistant-offscreen-2-destination.png");
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    // Waits for four of the twelve messages, so the picture shows a bar partly filled. The limit
    // of 20000 ms turns a run that hangs into a failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->progressPage()->progressBar()->value() >= 4; }, 20000));
    Screenshot("assistant-offscreen-3-moving.png");
    ASSERT_TRUE(WaitForResult());
    Screenshot("assistant-offscreen-4-done.png");
}

TEST_F(AssistantRunTest, StopEndsTheRunAfterTheMessagesInFlightAndWhatWasWrittenStaysCounted) {
    // Found first, and so chosen.
    const std::string big = Store("Big/IM/Identities/{BIG}/Message Store", {"Inbox", "Archive"}, 150);
    // 150 messages at 20 ms each keep the run going for about three seconds, so Stop is pressed
    // well before its natural end.
    Open(std::chrono::milliseconds(20));
    // The total of 150 used below holds only for this store. Had the window chosen the
    // twelve-message store of SetUp, the later checks would fail for a misleading reason.
    ASSERT_EQ(window->storePage()->folderField()->text().toStdString(), big);
    ToDestination(DestinationKind::Folder);
    const std::string out = home / "Stopped";
    SetFolder(out);
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    QProgressBar* progress = window->progressPage()->progressBar();
    // Some messages must have been written before Stop is pressed, or the check for more than zero
    // files could fail on a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 5; }, 20000));
    EXPECT_EQ(progress->maximum(), 150);
    QTest::mouseClick(window->stopButton(), Qt::LeftButton);
    // Checked straight after the click and before the run is waited for: the button goes off at
    // once, not when the run has ended.
    EXPECT_FALSE(window->stopButton()->isEnabled());
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(Heading(), "Stopped");
    std::size_t files = 0;
    // Counts files and leaves folders out. The count stands for messages because this destination
    // gets one file for each message.
    for (const auto& [path, bytes] : Tree(out)) files += bytes == "<folder>" ? 0 : 1;
    EXPECT_GT(files, 0u);
    // How many messages get through depends on timing, so only the bounds are fixed. The number on
    // disk then becomes the expected value for the sentence and for the table.
    EXPECT_LT(files, 150u);
    EXPECT_THAT(Result(), HasSubstr("Stopped: " + std::to_string(files) + " of 150 messages were written"));
    int written = 0;
    QTableWidget* summary = window->resultPage()->summaryTable();
    // Adds up the written column over the mailboxes. The disk, the sentence and the table must all
    // give the same number after a stop.
    for (int row = 0; row < summary->rowCount(); ++row) written += summary->item(row, 2)->text().toInt();
    EXPECT_EQ(written, static_cast<int>(files)) << "what was written stays counted";
}

TEST_F(AssistantRunTest, TheWindowAnswersWhileTheRunGoes) {
    // Twelve messages at 30 ms take some 360 ms, which leaves room for about nine firings of the
    // 40 ms timer below. The test asks for three, so a slow machine still passes.
    Open(std::chrono::milliseconds(30));
    ToDestination(DestinationKind::Folder);
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    // The window's own thread is free during the run: a timer of it fires
    // again and again, and each time sees the progress grown by the run's
    // thread meanwhile.
    std::vector<int> seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { seen.push_back(window->progressPage()->progressBar()->value()); });
    timer.start(40);
    ASSERT_TRUE(WaitForResult());
    timer.stop();
    // Must be an ASSERT: front() on an empty vector is undefined, so the test has to end here if
    // the timer did not fire.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_LT(seen.front(), 12);
    // The set drops repeated values. A bar that only jumped from 0 to 12 would give two, so more
    // than two means that steps in between were seen.
    EXPECT_GT(std::set<int>(seen.begin(), seen.end()).size(), 2u) << "the progress was drawn as it went";
}

// One window goes through all the cases in turn, so each answer must belong to the folder just
// typed and not to the one before it. A good folder comes last and shows that the page recovers
// from the refusals.
TEST_F(AssistantRunTest, AFolderThatIsNoStoreSaysWhyInPlainWordsAndNextStaysOff) {
    MakeDirectory(home / "Empty");
    MakeDirectory(home / "Damaged");
    WriteFile(home / "Damaged/Containers.db", "This is not a database, it was cut when copied.");
    MakeDirectory(home / "Nothing in it");
    // A file of zero bytes is a case of its own, because SQLite opens one without complaint as a
    // new, empty database.
    WriteFile(home / "Nothing in it/Containers.db", "");
    const struct {
        std::string folder;
        const char* says;
    } cases[] = {
        {home / "Not there", "There is no folder"},
        {home / "Empty", "holds no IncrediMail mail: there is no Containers.db in it"},
        {home / "Damaged", "is damaged or is not IncrediMail's"},
        {home / "Nothing in it", "is damaged or is not IncrediMail's"},
        {"", "Name the folder that holds your IncrediMail mail"},
    };
    Open();
    QLineEdit* field = window->storePage()->folderField();
    NamedLabel* problem = window->storePage()->problemLabel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Type(field, QString::fromStdString(c.folder));
        EXPECT_FALSE(window->nextButton()->isEnabled()) << "nothing is chosen while the folder is judged";
        QTest::keyClick(field, Qt::Key_Return);
        // The answer comes some time after the key press, so the test lets events run until the
        // label appears.
        ASSERT_TRUE(QTest::qWaitFor([&] { return problem->isVisible(); }, 20000));
        EXPECT_THAT(problem->text().toStdString(), HasSubstr(c.says));
        // This word turns up in raw database errors, as in the PlainWords test, and must not reach
        // the person.
        EXPECT_THAT(problem->text().toStdString(), Not(HasSubstr("sqlIncrMDB")));
        EXPECT_FALSE(window->nextButton()->isEnabled());
        // SQLite by default creates a database that is missing when asked to open it. Judging a
        // folder that way would leave a Containers.db behind in it.
        EXPECT_FALSE(PathExists(home / "Empty/Containers.db")) << "nothing is written into a folder judged";
    }
    // The IM folder above the stores: its store is chosen, and Next goes on.
    Type(field, QString::fromStdString(home / "Documents/old pc/IM"));
    window->storePage()->chooseButton()->setFocus();  // leaving the field judges it
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->nextButton()->isEnabled(); }, 20000));
    EXPECT_FALSE(problem->isVisible());
    // The field now shows the store that was found below the IM folder, not the folder that was
    // typed.
    EXPECT_EQ(field->text().toStdString(), store);
    EXPECT_EQ(ReadFile(home / "Damaged/Containers.db"), "This is not a database, it was cut when copied.");
}

TEST_F(AssistantRunTest, AnErrorThatEndsTheRunIsShownInPlainWordsWithWhatToDoNext) {
    // A plain file stands where a parent folder is needed, so "A file/Mail" cannot be created on
    // any platform, whatever rights the tests run with.
    WriteFile(home / "A file", "in the way");
    Open();
    ToDestination(DestinationKind::Folder);
    SetFolder(home / "A file/Mail");
    StartAndWait();
    EXPECT_EQ(Heading(), "Something went wrong");
    EXPECT_THAT(Result(), HasSubstr("0 of 12 messages were written"));
    EXPECT_THAT(Problem(), HasSubstr("Unable to create the folder"));
    EXPECT_THAT(Problem(), HasSubstr("Choose a destination folder that you can write to"));
    // Without its first letter the word is caught both as "Exception" and as "exception".
    EXPECT_THAT(Problem(), Not(HasSubstr("xception")));
}

// The page names one missing thing at a time: first the server, then, once server and user are
// filled in, the password. Each time the window stays on the destination step.
TEST_F(AssistantRunTest, WhatIsMissingInTheChoiceIsSaidAndNothingStarts) {
    Open();
    ToDestination(DestinationKind::OtherImap);
    DestinationPage* page = window->destinationPage();
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    EXPECT_EQ(window->CurrentStep(), AssistantWindow::kDestination);
    EXPECT_TRUE(page->problemLabel()->isVisible());
    EXPECT_THAT(page->problemLabel()->text().toStdString(), HasSubstr("Name the server"));
    Type(page->serverField(), "imap.example.com");
    Type(page->userField(), "anna");
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    EXPECT_THAT(page->problemLabel()->text().toStdString(), HasSubstr("Type the password"));
    EXPECT_EQ(window->CurrentStep(), AssistantWindow::kDestination);
}

TEST_F(AssistantRunTest, SaveReportWritesTheConsoleToolsReportOfTheRun) {
    Open();
    ToDestination(DestinationKind::Folder);
    SetFolder(home / "Out");
    StartAndWait();
    QTest::mouseClick(window->resultPage()->saveButton(), Qt::LeftButton);
    // The fixture's dialogs answer without a person and place the report in the home folder under
    // this name.
    const std::string report = ReadFile(home / "report.json");
    EXPECT_THAT(report, HasSubstr("\"tool\": \"quillbridge-assistant\""));
    EXPECT_THAT(report, HasSubstr("\"name\": \"Sent Items\""));
    EXPECT_THAT(report, HasSubstr("\"written\": 12"));
    EXPECT_THAT(window->resultPage()->savedLabel()->text().toStdString(),
                HasSubstr("The report was saved as"));

    // Must exist before the click, so that the address lands in its list and no file manager
    // starts on the machine running the tests.
    OpenedAddresses opened;
    QTest::mouseClick(window->resultPage()->openButton(), Qt::LeftButton);
    ASSERT_EQ(opened.addresses.size(), 1);
    // toLocalFile gives forward slashes on every platform, so the path is turned to native
    // separators before it is compared.
    EXPECT_EQ(QDir::toNativeSeparators(QUrl(opened.addresses.front()).toLocalFile()),
              QString::fromStdString(home / "Out"));
}

}  // namespace
}  // namespace qb::test
