// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "ModalAnswers.h"
#include "UiTestSupport.h"
#include "common/Error.h"
#include "support/OpenFiles.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"
#include "ui/DirectoryEdit.h"
#include "ui/FHoof.h"
#include "ui/Guard.h"
#include "ui/UnhandledError.h"

namespace qb {
namespace {

using test::ModalAnswers;
using test::StoreBuilder;
using test::TempDir;

// These tests check how an error that nothing else handled reaches the user, and what follows from
// the answer. ShowUnhandledError puts up a modal box, so each answer is queued in ModalAnswers
// before the code that fails. OK lets the program go on, while Cancel or a second error during the
// box ends the process with status 0, which is tested in a child process through EXPECT_EXIT. The
// RunErrorTest cases convert a small store through the main window and look at files, counter and
// window while the box is up or after it.
const QString kBoxTail =
    "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";

TEST(MalformedUtf8Test, LeadBytesWithoutTheirContinuationsCount) {
    // Only a lead byte with too few continuation bytes counts. F7 announces three and is followed
    // by two, so that text is malformed. Stray continuations, bytes such as F8 and FF, and the
    // overlong C0 80 are not counted.
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {"plain ASCII", false},
        {"caf\xC3\xA9", false},
        {"\xE2\x82\xAC and \xF0\x9F\x93\xA7", false},
        {"\x80 lone continuation \xBF", false},
        {"\xF8\xFF bytes that lead nothing", false},
        {"\xC0\x80 overlong but complete", false},
        {"caf\xE9 Latin-1", true},
        {"ends early \xC3", true},
        {"ends early \xE2\x82", true},
        {"\xF0\x9F\x93 three of four", true},
        {"\xF7\x80\x80", true},
        {"\xC3\xA9 good then bad \xE9", true},
    };
    for (const auto& [text, malformed] : cases) EXPECT_EQ(HasMalformedUtf8(text), malformed) << text;
}

class ErrorBoxTest : public test::UiTest {};

// `message` holds the raw bytes passed in, and `shown` is the expected text up to where kBoxTail
// begins.
struct BoxTextCase {
    const char* name;
    std::string message;
    QString shown;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const BoxTextCase& box, std::ostream* out) { *out << box.name; }

class ErrorBoxTextTest : public ErrorBoxTest, public testing::WithParamInterface<BoxTextCase> {};

TEST_P(ErrorBoxTextTest, ShowsTheTextAFullStopAndWhatTheButtonsDo) {
    ModalAnswers answers;
    answers.ThenPress("OK");
    ShowUnhandledError(GetParam().message);
    ASSERT_EQ(answers.seen.size(), 1u);
    const test::BoxSeen& box = answers.seen[0];
    EXPECT_EQ(box.text, GetParam().shown + kBoxTail);
    EXPECT_EQ(box.title, "Quillbridge");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QStringList({"OK", "Cancel"}));
    // Enter takes the default button and Escape the escape button, so the two keys have opposite
    // effects: going on and ending the program.
    EXPECT_EQ(box.defaultButton, "OK");
    EXPECT_EQ(box.escapeButton, "Cancel");
    // The flag must be down again after OK, with the box closed.
    EXPECT_FALSE(TheApplicationFlags().ErrorHandling);
}

// A full stop is added only where text is present and does not already end in one. In the
// malformed case C3 A9 is read as two Latin-1 characters, which is why the expected UTF-8 has four
// bytes for them. The names become parts of test names, so they must be unique and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    testing::Values(BoxTextCase{"NoFullStop", "Stream write error", "Stream write error."},
                    BoxTextCase{"FullStop", "Already ends in a full stop.", "Already ends in a full stop."},
                    BoxTextCase{"Empty", "", ""},
                    BoxTextCase{"Utf8", "Unable to create file \"/mail/caf\xC3\xA9/1.eml\"",
                                QString::fromUtf8("Unable to create file \"/mail/caf\xC3\xA9/1.eml\".")},
                    // Not UTF-8: the whole text is read as Latin-1, the good sequence too.
                    BoxTextCase{"MalformedUtf8", "\xC3\xA9 and caf\xE9",
                                QString::fromUtf8("\xC3\x83\xC2\xA9 and caf\xC3\xA9.")},
                    BoxTextCase{"NotMarkup", "<b>not markup</b>", "<b>not markup</b>."}),
    [](const testing::TestParamInfo<BoxTextCase>& param) { return std::string(param.param.name); });

TEST_F(ErrorBoxTest, ShowsNothingAfterTheWindowClosedBeforeStartUpOrOnceSilenced) {
    ModalAnswers answers;
    // This answer must stay unused; the count at the end shows that no box took it.
    answers.ThenPress("OK");
    // The flags are replaced as a whole, so fields that a call does not name take their defaults.
    // Designated initialisers must follow the order of declaration.
    const auto showWith = [](ApplicationFlags flags) {
        TheApplicationFlags() = flags;
        ShowUnhandledError("Stream write error");
        return TheApplicationFlags().ErrorHandling;
    };
    EXPECT_FALSE(showWith({.EndRequested = true, .Initialised = true}));
    EXPECT_FALSE(showWith({.Initialised = false}));
    EXPECT_FALSE(showWith({.Silenced = true, .Initialised = true}));
    EXPECT_EQ(answers.answered, 0);
}

TEST_F(ErrorBoxTest, BackstopShowsAnErrorThatLeftAnUnguardedEventHandler) {
    // User events are the program's own, so throwing on them alone leaves Qt's own events to
    // QObject.
    struct Throwing : QObject {
        bool event(QEvent* event) override {
            if (event->type() == QEvent::User) throw Error("from an event");
            return QObject::event(event);
        }
    } receiver;
    ModalAnswers answers;
    answers.ThenPress("OK");
    QEvent event(QEvent::User);
    // sendEvent() delivers before it returns, so the box has been answered by the next line. An
    // error that nothing caught on the way would come out here and fail the test.
    QCoreApplication::sendEvent(&receiver, &event);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "from an event." + kBoxTail);
}

enum class CancelBy { Button, Escape, CloseButton };

void PrintTo(CancelBy way, std::ostream* out) { *out << static_cast<int>(way); }

// Turns each way into a readable suffix for the test's name, in place of an index.
std::string WayName(const testing::TestParamInfo<CancelBy>& param) {
    switch (param.param) {
        case CancelBy::Button:
            return "CancelButton";
        case CancelBy::Escape:
            return "Escape";
        case CancelBy::CloseButton:
            return "CloseButton";
    }
    return "";
}

class ErrorBoxCancelTest : public ErrorBoxTest, public testing::WithParamInterface<CancelBy> {};

TEST_P(ErrorBoxCancelTest, EndsTheProgramAtOnceWithZero) {
    const CancelBy way = GetParam();
    // The statement runs in a child process, whose exit status and error output are compared. The
    // pattern is anchored at the end, so "went on" after the box would fail the test:
    // ShowUnhandledError must not return after Cancel.
    EXPECT_EXIT(
        {
            ModalAnswers answers;
            answers.Then([way](QWidget* box) {
                // Shows that the box was really up, so that an exit with 0 before it does not
                // pass.
                std::cerr << "box shown" << std::endl;
                if (way == CancelBy::Button) test::PressButton(box, "Cancel");
                if (way == CancelBy::Escape) QTest::keyClick(box, Qt::Key_Escape);
                if (way == CancelBy::CloseButton) box->close();
            });
            ShowUnhandledError("Stream write error");
            std::cerr << "went on" << std::endl;
        },
        testing::ExitedWithCode(0), "box shown\n$");
}

INSTANTIATE_TEST_SUITE_P(Ways, ErrorBoxCancelTest,
                         testing::Values(CancelBy::Button, CancelBy::Escape, CancelBy::CloseButton), WayName);

TEST_F(ErrorBoxTest, SecondErrorWhileTheBoxIsUpEndsTheProgramWithZero) {
    EXPECT_EXIT(
        {
            ModalAnswers answers;
            answers.Then([](QWidget*) {
                std::cerr << "first shown" << std::endl;
                // Guarded receives this error while the first box is still open. The process must
                // end inside this call, since the pattern leaves no room for the line after it.
                Guarded([] { throw Error("second"); });
                std::cerr << "second shown" << std::endl;
            });
            ShowUnhandledError("first");
        },
        testing::ExitedWithCode(0), "first shown\n$");
}

// Members are built in the order of declaration: `dir` must stay ahead of the two paths made from
// it.
class RunErrorTest : public ErrorBoxTest {
protected:
    TempDir dir;
    std::string storeDir = dir / "store";
    std::string outDir = dir / "out";
    TForm1 form;

    void SetUp() override {
        ErrorBoxTest::SetUp();
        form.edtIncDir->setText(QString::fromStdString(storeDir));
        form.edtOutputdir->setText(QString::fromStdString(outDir));
    }
    void ClickConvert() { QTest::mouseClick(form.Button1, Qt::LeftButton); }
};

TEST_F(RunErrorTest, ErrorEndingARunIsShownAfterTheRunReleasedItsFiles) {
    StoreBuilder builder(storeDir);
    builder.Container("{1}", "Inbox")
        .Message("{1}", "a", "Subject: a\n\n")
        .Message("{1}", "b", "Subject: b\n\n")
        .Build();
    // With a file in the folder's place, neither the mailbox's folder nor the first message's file
    // can be made.
    test::WriteFile(outDir, "a file where the output folder should be");

    ModalAnswers answers;
    // Both start with the value that fails, so a callback that never ran cannot pass the checks.
    bool mailboxHeld = true;
    bool databaseFree = false;
    answers.Then([&](QWidget* box) {
        // Then() leaves the recording to its callback, unlike ThenPress(), so the box is added to
        // `seen` here.
        answers.seen.push_back(test::Describe(box));
        // Measured while the box is up: the run must have let go of the mailbox and the database
        // before the user answers, not only afterwards.
        mailboxHeld = test::HeldOpenByThisProcess(dir / "store/Inbox.imm");
        databaseFree = test::DatabaseIsFree(builder.DatabasePath());
        test::PressButton(box, "OK");
    });
    ClickConvert();
    ASSERT_EQ(answers.seen.size(), 1u);
    // The "/" binds tighter than "+", so the path is joined before the quotes go round it.
    EXPECT_EQ(answers.seen[0].text.toStdString(),
              "Unable to create file \"" + dir / "out/Inbox/1.eml" + "\"." + kBoxTail.toStdString());
    EXPECT_FALSE(mailboxHeld);
    EXPECT_TRUE(databaseFree);
    EXPECT_EQ(form.lblHoev->text(), "0/2") << "the window stays as the run left it";
    EXPECT_FALSE(form.State.Running);

    // After OK a new run can start at once.
    ASSERT_TRUE(std::filesystem::remove(outDir));
    test::MakeDirectory(outDir);
    // No answer is queued for this run, which is expected to finish without a box.
    ClickConvert();
    EXPECT_EQ(form.lblHoev->text(), "2/2");
}

// The IM folder named where the store should be: the window says that the
// database cannot be opened, as for a folder that is not there, and puts
// nothing into the folder.
TEST_F(RunErrorTest, FolderWithoutTheStoreDatabaseIsLeftAsItWasAndNamedAsAMissingOne) {
    // The database lies deeper, in the identity's Message Store, so the IM folder exists but has
    // no Containers.db of its own.
    StoreBuilder(dir / "IM/Identities/{1}/Message Store").Container("{1}", "Inbox").Build();
    test::MakeDirectory(outDir);
    for (const std::string& named : {dir / "IM", dir / "nowhere"}) {
        form.edtIncDir->setText(QString::fromStdString(named));
        ModalAnswers answers;
        answers.ThenPress("OK");
        ClickConvert();
        ASSERT_EQ(answers.seen.size(), 1u) << named;
        EXPECT_EQ(answers.seen[0].text, "sqlIncrMDB : unable to open database file." + kBoxTail) << named;
    }
    // SQLite by default creates a database file that is missing, so a plain open could leave an
    // empty one here.
    EXPECT_FALSE(test::PathExists(dir / "IM/Containers.db"));
    EXPECT_FALSE(test::PathExists(dir / "nowhere"));
    EXPECT_TRUE(std::filesystem::is_empty(outDir));
}

TEST_F(RunErrorTest, ErrorInAHandlerDuringTheRunIsShownAndTheRunGoesOn) {
    StoreBuilder(storeDir)
        .Container("{1}", "Inbox")
        .Message("{1}", "a", "1")
        .Message("{1}", "b", "2")
        .Message("{1}", "c", "3")
        .Build();
    test::MakeDirectory(outDir);
    // The picker throws in place of showing a dialog, which puts the error into a button's
    // handler.
    form.edtOutputdir->setFolderPicker(
        [](QWidget*, const QString&) -> std::optional<QString> { throw Error("The picker failed"); });
    ModalAnswers answers;
    QString counterAtBox;
    answers.Then([&](QWidget* box) {
        answers.seen.push_back(test::Describe(box));
        counterAtBox = form.lblHoev->text();
        test::PressButton(box, "OK");
    });
    // The timer fires only when events are handled. ClickConvert() does not return until the run
    // is over, so the click arrives in the middle of it.
    QTimer::singleShot(0, &form,
                       [&] { QTest::mouseClick(form.edtOutputdir->browseButton(), Qt::LeftButton); });
    ClickConvert();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "The picker failed." + kBoxTail);
    // The counter shows where the click came in: after the first of three messages. Reaching 3/3
    // below shows that the run continued after OK.
    EXPECT_EQ(counterAtBox, "1/3");
    EXPECT_EQ(form.lblHoev->text(), "3/3");
}

TEST_F(RunErrorTest, ErrorEndingARunAfterTheWindowWasClosedIsNotShown) {
    // The second mailbox's folder cannot be made: a file has its name.
    StoreBuilder(storeDir)
        .Container("{1}", "Inbox")
        .Container("{2}", "Sent")
        .Message("{1}", "a", "1")
        .Message("{2}", "b", "2")
        .Build();
    test::MakeDirectory(outDir);
    test::WriteFile(outDir + "/Sent", "not a folder");
    form.show();
    ModalAnswers answers;
    answers.ThenPress("OK");
    // Closing is queued like this so that it happens during the run, after the first message and
    // before the second mailbox fails.
    QTimer::singleShot(0, &form, [&] { form.close(); });
    ClickConvert();
    EXPECT_EQ(answers.answered, 0);
    // The run stopped at the second mailbox, so there was an error to report and the missing box
    // is not due to a run without one.
    EXPECT_EQ(form.lblHoev->text(), "1/2");
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace qb
