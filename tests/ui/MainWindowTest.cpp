// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ModalAnswers.h"
#include "UiTestSupport.h"
#include "files/PathNames.h"
#include "support/OpenFiles.h"
#include "support/StoreDirs.h"
#include "support/TempDir.h"
#include "ui/BuildSettings.h"
#include "ui/DirectoryEdit.h"
#include "ui/ErrorList.h"
#include "ui/FHoof.h"
#include "ui/FolderPicker.h"
#include "ui/MarqueeProgressBar.h"
#include "ui/PictureButton.h"

namespace qb {
namespace {

using test::ModalAnswers;
using test::PathExists;
using test::StoreBuilder;
using test::TempDir;
using testing::ElementsAre;

// Drives a TForm1 with simulated clicks, keys and menu actions, then checks its widgets, its State
// and the output directory. The fixture points the two directory fields at a store and an output
// directory; a test fills the store through builder and clicks Button1, which returns only when
// the conversion is over. Code that must act in the middle of a run is queued on a zero timer
// before the click. A modal box would block the click, so a ModalAnswers object has to be set up
// first. Other tests check layout, start values and the folder picker without any run.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The form is a member, so it is built after both bases and destroyed before them, and googletest
// gives each test a new one.
class MainWindowTest : public test::UiTest, protected test::StoreDirs {
protected:
    TForm1 form;

    // The fields get their paths without a trailing separator, which the run adds itself. A test
    // of the untouched start values therefore needs a form of its own.
    void SetUp() override {
        UiTest::SetUp();
        form.edtIncDir->setText(Q(storeDir));
        form.edtOutputdir->setText(Q(outDir));
        // Qt lays a window out when it is first shown.
        form.show();
    }

    // The mouse events are delivered directly, so the whole run happens inside this call and a
    // test can check the results on the next line. Called during a run, it returns with nothing
    // started.
    void ClickConvert() { QTest::mouseClick(form.Button1, Qt::LeftButton); }
    // Runs `action` inside the run's first event handling.
    void DuringFirstPumpEvents(std::function<void()> action) { QTimer::singleShot(0, &form, action); }
    // Keyboard focus and Alt shortcuts need an active window. A failed ASSERT leaves only this
    // helper; the calling test goes on with the failure recorded.
    void ShowActive() {
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // An empty memo gives a list holding one empty string, not an empty list.
    QStringList ErrorLines() const { return form.Memo1->toPlainText().split(u'\n'); }
    // Three rows make the total 3, so a full run reads 3/3 and one stopped after its first message
    // reads 1/3.
    void BuildThreeMessages() {
        builder.Container("{1}", "Inbox")
            .Message("{1}", "one", "Subject: one\n\n1\n")
            .Message("{1}", "two", "Subject: two\n\n2\n")
            .Message("{1}", "three", "Subject: three\n\n3\n")
            .Build();
    }
};

TEST_F(MainWindowTest, StartsWithEmptyFieldsZeroCounterAndBusyBar) {
    TForm1 fresh;
    EXPECT_TRUE(fresh.edtIncDir->text().isEmpty());
    EXPECT_TRUE(fresh.edtOutputdir->text().isEmpty());
    EXPECT_TRUE(fresh.edtDBver->text().isEmpty());
    EXPECT_TRUE(fresh.edtMailbox->text().isEmpty());
    EXPECT_TRUE(fresh.edtMsgBusy->text().isEmpty());
    EXPECT_EQ(fresh.lblHoev->text(), "0/0");
    EXPECT_TRUE(fresh.Memo1->toPlainText().isEmpty());
    // Busy from the start: a range of 0 to 0 is Qt's marquee.
    EXPECT_EQ(fresh.prgB->minimum(), 0);
    EXPECT_EQ(fresh.prgB->maximum(), 0);
    // Maximum() and Position() hold the run's counts apart from Qt's own maximum(), so the counts
    // can change while the marquee goes on.
    EXPECT_EQ(fresh.prgB->Maximum(), 100);
    EXPECT_EQ(fresh.prgB->Position(), 0);
    EXPECT_FALSE(fresh.State.StopRequested);
}

TEST_F(MainWindowTest, FrameCaptionPlaceAndMenu) {
    EXPECT_EQ(form.windowTitle().toStdString(),
              "Quillbridge by Corvane IT (" + std::string(settings::kMakerHost) + ")");
    EXPECT_EQ(form.centralWidget()->size(), QSize(628, 440));
    EXPECT_EQ(form.centralWidget()->y(), form.menuBar()->height());
    // Equal minimum and maximum sizes keep the user from resizing the window. The menu bar's
    // height is measured, not fixed, because it depends on style and font; a bar of 22 pixels
    // would make the window 462 high.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.size(), QSize(628, 440 + form.menuBar()->height()));
    EXPECT_EQ(form.pos(), QPoint(347, 143));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(form.windowIcon().isNull());

    ASSERT_EQ(form.MainMenu1, form.menuBar());
    // The menus are flattened into one list with their items indented by two blanks, so a single
    // comparison covers nesting, order and surplus entries.
    QStringList menus;
    for (QAction* top : form.MainMenu1->actions()) {
        menus << top->text();
        for (QAction* item : top->menu()->actions()) menus << "  " + item->text();
    }
    EXPECT_EQ(menus, QStringList({"File", "  Exit", "Help", "  Online Help", "  About"}));
    EXPECT_EQ(form.MenuItem1->menuAction()->text(), "File");
    EXPECT_EQ(form.MenuItem3->text(), "Exit");
    EXPECT_EQ(form.MenuItem5->text(), "Online Help");
    EXPECT_EQ(form.MenuItem4->text(), "About");
}

// The text is compared for labels and buttons only. For the fields, the bar and the memo the
// column is left empty and not looked at.
struct ControlCase {
    const char* name;
    QRect geometry;  // for labels only the place: they take the size of their text
    const char* text;
};

TEST_F(MainWindowTest, ControlsAtTheirPlacesWithTheirTexts) {
    const ControlCase cases[] = {
        {"Label1", {16, 15, 0, 0}, "Incredimail Message Store Dir"},
        {"edtIncDir", {176, 8, 304, 21}, ""},
        {"Label2", {16, 53, 0, 0}, "Output Directory"},
        {"edtOutputdir", {176, 46, 304, 21}, ""},
        {"Button1", {112, 72, 75, 25}, "&Convert"},
        {"btnStop", {200, 72, 75, 25}, "&Stop"},
        {"Label3", {280, 83, 0, 0}, "Incredimail DB Version"},
        {"edtDBver", {400, 76, 80, 21}, ""},
        {"prgB", {16, 104, 600, 20}, ""},
        {"lblHoev", {296, 136, 0, 0}, "0/0"},
        {"Label5", {48, 159, 0, 0}, "Mailbox"},
        {"edtMailbox", {112, 152, 496, 21}, ""},
        {"Label6", {48, 199, 0, 0}, "Message"},
        {"edtMsgBusy", {112, 192, 496, 21}, ""},
        {"Label4", {576, 224, 0, 0}, "Errors"},
        {"Memo1", {16, 240, 592, 210}, ""},
        {"btnDonate", {512, 8, 104, 80}, "Please Donate"},
    };
    for (const ControlCase& control : cases) {
        SCOPED_TRACE(control.name);
        // The lookup goes by object name, so a widget whose object name differs from the table
        // fails here. ASSERT is needed because the following lines use the pointer.
        auto* widget = form.centralWidget()->findChild<QWidget*>(control.name);
        ASSERT_NE(widget, nullptr);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->pos(), control.geometry.topLeft());
            EXPECT_EQ(label->text(), control.text);
        } else {
            EXPECT_EQ(widget->geometry(), control.geometry);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), control.text);
        }
    }

    // The browse buttons lie inside their fields' 304 pixels, out of the tab chain.
    for (DirectoryEdit* field : {form.edtIncDir, form.edtOutputdir}) {
        // Positions are relative to the field: 281 pixels of text and 23 of button add up to its
        // 304.
        EXPECT_EQ(field->textField()->geometry(), QRect(0, 0, 281, 21));
        EXPECT_EQ(field->browseButton()->geometry(), QRect(281, 0, 23, 21));
        EXPECT_EQ(field->browseButton()->focusPolicy(), Qt::NoFocus);
        // QLineEdit stops at 32767 characters unless told otherwise, so the limit has to be raised
        // for the field to take longer texts.
        EXPECT_EQ(field->textField()->maxLength(), std::numeric_limits<int>::max());
    }
    EXPECT_FALSE(form.btnDonate->picture().isNull());
}

TEST_F(MainWindowTest, EnabledAndReadOnlyStates) {
    EXPECT_FALSE(form.edtDBver->isEnabled());
    EXPECT_TRUE(form.edtDBver->isReadOnly());
    EXPECT_FALSE(form.edtMailbox->isEnabled());
    EXPECT_FALSE(form.edtMsgBusy->isEnabled());
    EXPECT_FALSE(form.edtMailbox->isReadOnly());
    // The element type is spelled out because the pointers have different classes, from which a
    // plain braced list could not deduce a common one.
    for (QWidget* usable : std::initializer_list<QWidget*>{form.edtIncDir, form.edtOutputdir, form.Button1,
                                                           form.btnStop, form.btnDonate, form.Memo1}) {
        EXPECT_TRUE(usable->isEnabled()) << usable->objectName().toStdString();
    }
    EXPECT_FALSE(form.Memo1->isReadOnly());
    EXPECT_EQ(form.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(MainWindowTest, HintsOnTheDirectoryTextsAndDonateOnly) {
    // All descendants are searched, so a hint on any further widget makes the count exceed 3. The
    // count is checked before the lookups because operator[] adds an entry for a widget that is
    // not in the map.
    std::map<QWidget*, QString> hinted;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        if (!widget->toolTip().isEmpty()) hinted[widget] = widget->toolTip();
    }
    EXPECT_EQ(hinted.size(), 3u);
    EXPECT_EQ(hinted[form.edtIncDir->textField()],
              "Normally : C:\\Document and Settings\\(Username)\\Local Settings\\Application Data\\IM\\"
              "Indetitiets\\(target identity)\\Message Store");
    EXPECT_EQ(hinted[form.edtOutputdir->textField()], "Where all the EML files must be dumped");
    EXPECT_EQ(hinted[form.btnDonate],
              "Please donate if you can for the time spent on developing this application. Thanks.");
}

TEST_F(MainWindowTest, TabVisitsTheUsableControlsInOrder) {
    ShowActive();
    form.edtIncDir->setFocus();
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    // Six Tabs over six stops lead back to the start, so the seventh entry equals the first.
    // Disabled fields are skipped, and Button1 comes before the output directory although it lies
    // below it.
    for (int i = 0; i < 6; ++i) {
        // The key goes to whatever has the focus now. Memo1 must pass Tab on as well, since a
        // QPlainTextEdit takes it as text by default.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_THAT(visited,
                ElementsAre(form.edtIncDir->textField(), form.Button1, form.edtOutputdir->textField(),
                            form.Memo1, form.btnStop, form.btnDonate, form.edtIncDir->textField()));
}

TEST_F(MainWindowTest, LabelsShowTheirWholeTextAndOverlapNothing) {
    // Label sizes follow the font that the system really supplies, so a failure names that font.
    const QFontInfo font(form.Label1->font());
    SCOPED_TRACE("window font: " + font.family().toStdString() + " " + std::to_string(font.pixelSize()) +
                 " px");
    // Only direct children share the labels' coordinates. The parts inside a DirectoryEdit are
    // placed relative to that field and would give false overlaps.
    const QList<QWidget*> controls = form.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QLabel* label :
         {form.Label1, form.Label2, form.Label3, form.Label4, form.Label5, form.Label6, form.lblHoev}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // The size hint is the room the text needs; a smaller label would cut it off.
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->height(), label->sizeHint().height());
        EXPECT_LE(label->height(), 14);
        for (QWidget* other : controls) {
            if (other != label) {
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << other->objectName().toStdString();
            }
        }
    }
}

TEST_F(MainWindowTest, ConvertRunsTheStoreAndShowsWhatTheRunReports) {
    // Five rows make the total 5. "far away" points beyond the end of Inbox's file, and "lost"
    // belongs to a mailbox whose file does not exist, so each of these adds an error line. The
    // other three are written, which gives 3/5, and the run goes on after both errors.
    builder.Version("5.1")
        .Container("{1}", "Inbox")
        .Container("{2}", "Gone")
        .Container("{3}", "Sent")
        .Message("{1}", "hello", "Subject: hello\n\nfirst\n")
        .Message("{1}", "again", "Subject: again\n\nsecond\n")
        .Row("{1}", 100000, 10, "far away")
        .Row("{2}", 0, 10, "lost")
        .Message("{3}", "sent one", "Subject: sent one\n\nthird\n")
        .Build();
    ClickConvert();
    EXPECT_EQ(form.edtDBver->text(), "5.1");
    EXPECT_EQ(form.lblHoev->text(), "3/5");
    // The label has to be resized along with its text, or a longer counter would be cut off.
    EXPECT_EQ(form.lblHoev->width(), form.lblHoev->sizeHint().width());
    EXPECT_EQ(form.prgB->Maximum(), 5);
    EXPECT_EQ(form.prgB->Position(), 3);
    EXPECT_EQ(form.prgB->maximum(), 0) << "the bar stays busy";
    // After the run the two fields still show the last mailbox and message handled.
    EXPECT_EQ(form.edtMailbox->text(), "Sent");
    EXPECT_EQ(form.edtMsgBusy->text(), "sent one");
    const QString firstRunLines[] = {
        "Error with Message :far away, in Mailbox : Inbox, Error : Stream read error",
        Q("Unable to open file \"" + dir / "store/Gone.imm" + "\""),
    };
    EXPECT_EQ(ErrorLines(), QStringList(std::begin(firstRunLines), std::end(firstRunLines)));
    // Output files are numbered from 1 in each mailbox's folder: "again" is the second in Inbox,
    // "sent one" the first in Sent.
    EXPECT_TRUE(PathExists(outDir + "/Inbox/2.eml"));
    EXPECT_TRUE(PathExists(outDir + "/Sent/1.eml"));

    // A second run starts its counter afresh and adds its lines below.
    ClickConvert();
    EXPECT_EQ(form.lblHoev->text(), "3/5");
    EXPECT_EQ(ErrorLines(),
              QStringList({firstRunLines[0], firstRunLines[1], firstRunLines[0], firstRunLines[1]}));
    test::SaveScreenshot(form, "main-window.png");
}

TEST_F(MainWindowTest, FieldTextsGoToTheRunAsUtf8Bytes) {
    // The bytes C3 A9 are the letter é in UTF-8. Q() decodes them for the field, and the run must
    // get the same bytes back, whatever the system's own encoding is.
    storeDir = dir / "caf\xC3\xA9 store";
    // The fixture's builder was made for the earlier storeDir, so a new one is needed, and the
    // field must be set again below.
    builder = StoreBuilder(storeDir);
    builder.Container("{1}", "Inbox").Message("{1}", "s", "x").Build();
    // One text ends in the separator and keeps it; the other gets one.
    form.edtIncDir->setText(Q(storeDir + kDirectorySeparator));
    ClickConvert();
    EXPECT_EQ(form.State.IncDir, storeDir + kDirectorySeparator);
    EXPECT_EQ(form.State.OutputDir, outDir + kDirectorySeparator);
    EXPECT_EQ(form.lblHoev->text(), "1/1");
#ifdef _WIN32
    // Only the backslash counts as an ending separator on Windows; the path
    // with both works all the same.
    form.edtIncDir->setText(Q(storeDir + "/"));
    ClickConvert();
    EXPECT_EQ(form.State.IncDir, storeDir + "/\\");
    EXPECT_EQ(form.lblHoev->text(), "1/1");
#endif
}

TEST_F(MainWindowTest, AccessKeyOfConvertStartsTheRun) {
    BuildThreeMessages();
    ShowActive();
    // An access key presses the button with a short delay before clicked is emitted, hence the
    // wait. The form was connected before the spy, and Qt calls direct slots in the order of
    // connection, so the run is over by the time the spy records the click.
    QSignalSpy clicked(form.Button1, &QPushButton::clicked);
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(clicked.wait());
    EXPECT_EQ(form.lblHoev->text(), "3/3");
}

TEST_F(MainWindowTest, StopTakesEffectAfterTheEventHandlingAndIsNoticed) {
    BuildThreeMessages();
    ModalAnswers answers;
    answers.ThenPress("OK");
    // Shows that the timer fired inside the run and not before or after it.
    bool stopPressedInRun = false;
    // Queued before the click, the action fires when the run first handles events, which is after
    // message 1 has been written. The run then notices the request, so 1.eml exists, 2.eml does
    // not, and the counter stays at 1/3.
    DuringFirstPumpEvents([&] {
        stopPressedInRun = form.State.Running;
        QTest::mouseClick(form.btnStop, Qt::LeftButton);
    });
    ClickConvert();
    EXPECT_TRUE(stopPressedInRun);
    EXPECT_EQ(form.lblHoev->text(), "1/3");
    EXPECT_TRUE(PathExists(outDir + "/Inbox/1.eml"));
    EXPECT_FALSE(PathExists(outDir + "/Inbox/2.eml"));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Quillbridge");
    EXPECT_EQ(answers.seen[0].text, "Processed has been stopped");
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(answers.seen[0].buttons, QStringList({"OK"}));
    // A stopped run must let go of the database just as a finished one does.
    EXPECT_TRUE(test::DatabaseIsFree(builder.DatabasePath()));

    // The next run starts normally and is not stopped.
    ClickConvert();
    EXPECT_EQ(form.lblHoev->text(), "3/3");
    // The count is still 1 because the second run opened no box; the earlier stop request was
    // cleared when it started.
    EXPECT_EQ(answers.answered, 1);
}

TEST_F(MainWindowTest, StopWhileIdleShowsNothing) {
    ModalAnswers answers;
    answers.ThenPress("OK");
    QTest::mouseClick(form.btnStop, Qt::LeftButton);
    // The click raises the flag even without a run, but the notice comes from a run that finds it
    // raised, so no box opens here.
    EXPECT_TRUE(form.State.StopRequested);
    EXPECT_EQ(answers.answered, 0);
    EXPECT_EQ(form.lblHoev->text(), "0/0");
}

TEST_F(MainWindowTest, UnreachablePositionShowsTheErrorNoticeClosedByEscape) {
    // Position -5 lies before the start of the file. Unlike a position beyond the end, which only
    // adds a line to the error list, it brings up a modal box. The mailbox holds the four bytes
    // "abcd", hence FileSize : 4.
    builder.Container("{1}", "Inbox").MailboxBytes("Inbox", "abcd").Row("{1}", -5, 10, "negative").Build();
    ModalAnswers answers;
    // ThenPress would click the button, so this action records the box itself and closes it with
    // the Escape key.
    answers.Then([&](QWidget* box) {
        answers.seen.push_back(test::Describe(box));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    ClickConvert();
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "Error");
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answers.seen[0].buttons, QStringList({"OK"}));
    // Only the beginning is compared, because the error code after it depends on the system.
    EXPECT_TRUE(
        answers.seen[0].text.startsWith("Error reading input File : Inbox, FileSize : 4, FilePos : 0, "
                                        "LastErrorcode : "))
        << answers.seen[0].text.toStdString();
    EXPECT_EQ(form.lblHoev->text(), "0/1");
}

TEST_F(MainWindowTest, ConvertPressedDuringARunDoesNothing) {
    BuildThreeMessages();
    QString counterAfterSecondPress;
    // The inner click comes after message 1. It must return at once and leave the counter at 1/3,
    // and the outer run must still reach 3/3.
    DuringFirstPumpEvents([&] {
        ClickConvert();
        counterAfterSecondPress = form.lblHoev->text();
    });
    ClickConvert();
    EXPECT_EQ(counterAfterSecondPress, "1/3");
    EXPECT_EQ(form.lblHoev->text(), "3/3");
    EXPECT_FALSE(form.State.Running);
}

TEST_F(MainWindowTest, ErrorListAppendsLinesAfterWhatItHolds) {
    form.AddErrorLine("first");
    EXPECT_EQ(form.Memo1->toPlainText(), "first");
    form.AddErrorLine("second");
    EXPECT_EQ(form.Memo1->toPlainText(), "first\nsecond");
    // What the user typed stays; an empty last line takes the next line.
    form.Memo1->setPlainText("typed\n");
    // A line break is put in only when the last line has text: "first" and "second" become two
    // lines, while "typed\n" already ends in an empty line that "third" fills.
    form.AddErrorLine("third");
    EXPECT_EQ(form.Memo1->toPlainText(), "typed\nthird");
    EXPECT_TRUE(form.Memo1->textCursor().atEnd());

    const std::string longLine(400, 'x');
    form.AddErrorLine(longLine);
    EXPECT_EQ(form.Memo1->document()->lastBlock().layout()->lineCount(), 1) << "long lines are not wrapped";
    // Forty lines are more than the memo's 210 pixels can show, so the list has to scroll.
    for (int i = 0; i < 40; ++i) form.AddErrorLine("line " + std::to_string(i));
    // The scroll bar is switched off but still keeps the position, so a value above 0 means the
    // list has moved.
    EXPECT_GT(form.Memo1->verticalScrollBar()->value(), 0);
    const QWidget* viewport = form.Memo1->viewport();
    EXPECT_TRUE(viewport->rect().contains(form.Memo1->cursorRect())) << "the new line is scrolled into view";
    // The memo starts at 240 and is 210 high, so it ends at 450, ten pixels below the 440 of the
    // central widget. Its viewport must end higher up for the newest line to be seen.
    EXPECT_LE(viewport->mapTo(form.centralWidget(), viewport->rect().bottomLeft()).y(), 440)
        << "and not hidden below the window's edge";
}

TEST_F(MainWindowTest, BrowseButtonRunsThePickerFromTheFieldsFolder) {
    std::vector<QString> starts;
    std::optional<QString> answer = QStringLiteral("/chosen/folder");
    form.edtIncDir->setFolderPicker([&](QWidget* parent, const QString& start) {
        EXPECT_EQ(parent, &form);
        starts.push_back(start);
        return answer;
    });
    form.edtIncDir->setText(Q(dir.path() + kDirectorySeparator));
    QTest::mouseClick(form.edtIncDir->browseButton(), Qt::LeftButton);
    EXPECT_EQ(form.edtIncDir->text(), "/chosen/folder");

    answer.reset();
    form.edtIncDir->setText("typed text/ ");
    QTest::mouseClick(form.edtIncDir->browseButton(), Qt::LeftButton);
    EXPECT_EQ(form.edtIncDir->text(), "typed text/ ") << "cancelling leaves the text as it was";
    // The first start folder has lost its trailing separator. The second text ends in a blank, not
    // in a separator, and is passed on unchanged.
    EXPECT_THAT(starts, ElementsAre(Q(dir.path()), QString("typed text/ ")));
    EXPECT_EQ(form.edtOutputdir->text(), Q(outDir));
}

TEST(PickerStartFolderTest, TakesOffOneTrailingSeparatorButKeepsARoot) {
    // Just one separator goes, so "/home/me//" becomes "/home/me/". A root keeps its own, as it
    // would otherwise name no folder or another one: on Windows "C:" alone means the current
    // folder of that drive, which is why it gains a backslash. Outside Windows a backslash is an
    // ordinary character in a name and stays.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
#ifdef _WIN32
        {"C:\\Mail\\", "C:\\Mail"},
        {"C:\\", "C:\\"},
        {"C:", "C:\\"},
        {"C:\\Mail\\\\", "C:\\Mail\\"},
        {"C:\\Mail/", "C:\\Mail/"},
#else
        {"/home/me/Mail/", "/home/me/Mail"},
        {"/home/me/Mail", "/home/me/Mail"},
        {"/", "/"},
        {"/home/me//", "/home/me/"},
        {"Mail\\", "Mail\\"},
#endif
    };
    for (const auto& [text, start] : cases) EXPECT_EQ(PickerStartFolder(text), start) << text.toStdString();
}

TEST_F(MainWindowTest, DesktopPickerOffersFoldersFromTheStartFolder) {
    ModalAnswers answers;
    QFileDialog::Options options;
    // These start values differ from the expected ones, so the checks fail if the action never
    // ran.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString title = "(not seen)";
    QString shownFolder;
    answers.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        options = dialog->options();
        mode = dialog->fileMode();
        title = dialog->windowTitle();
        shownFolder = dialog->directory().absolutePath();
        // QFileDialog makes accept() protected while QDialog has it public. The call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    // Answers the second dialog; actions are used up in the order they were added.
    answers.Then([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });

    const std::optional<QString> chosen = PickFolderWithDialog(&form, Q(dir.path()));
    EXPECT_EQ(chosen, Q(dir.path()));
    // Qt gives paths with forward slashes, so the folder is converted before it is compared with a
    // native path.
    EXPECT_EQ(QDir::toNativeSeparators(shownFolder), Q(dir.path()));
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_TRUE(options.testFlag(QFileDialog::ShowDirsOnly));
    EXPECT_FALSE(options.testFlag(QFileDialog::ReadOnly)) << "new folders can be made";

    EXPECT_EQ(PickFolderWithDialog(&form, Q(dir / "missing")), std::nullopt) << "cancelled";
    EXPECT_EQ(answers.answered, 2);
}

TEST_F(MainWindowTest, ClosingDuringARunWaitsForTheRunToEnd) {
    BuildThreeMessages();
    bool closedAtOnce = true;
    bool visibleAfterClose = false;
    DuringFirstPumpEvents([&] {
        // During a run close() is refused and returns false. The wish is remembered, and the
        // window closes once the run has reached 3/3.
        closedAtOnce = form.close();
        visibleAfterClose = form.isVisible();
    });
    ClickConvert();
    EXPECT_FALSE(closedAtOnce);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(form.lblHoev->text(), "3/3") << "the run went on to its end";
    EXPECT_FALSE(form.isVisible()) << "closed when Convert returned";
    EXPECT_TRUE(TheApplicationFlags().EndRequested);
}

TEST_F(MainWindowTest, ExitWhileIdleClosesAtOnce) {
    // With no run to wait for, the menu item closes the window before trigger() returns and sets
    // the same flag as a delayed close.
    form.MenuItem3->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(TheApplicationFlags().EndRequested);
}

}  // namespace
}  // namespace qb
