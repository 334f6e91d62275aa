// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers and the keyboard find in each step, read through
// Qt's accessibility interfaces (what AT-SPI and UI Automation pass on):
// the names, roles, buddies and descriptions, the buttons of each step and
// its default one, the Tab order, the choice of destination as one Tab stop.
// tests/assistant/assistant-atspi-check reads the real window through AT-SPI.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "AssistantFixture.h"
#include "assistant/DestinationPage.h"
#include "assistant/NamedLabel.h"
#include "assistant/ProgressPage.h"
#include "assistant/ResultPage.h"
#include "assistant/StorePage.h"

namespace qb::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The buttons at the bottom that are shown, by their texts.
std::vector<std::string> ShownButtons(AssistantWindow& window) {
    // Filled in the fixed order Back, Next, Start, Stop, Close, whatever the layout, so the
    // ElementsAre lists of the tests must keep that order.
    std::vector<std::string> shown;
    for (QPushButton* button : {window.backButton(), window.nextButton(), window.startButton(),
                                window.stopButton(), window.closeButton()}) {
        // isVisible() is true only when the window and every parent are shown too, so this needs
        // Open() first. A shown button counts even when it is disabled.
        if (button->isVisible()) shown.push_back(button->text().toStdString());
    }
    return shown;
}

// The label that names `widget` as its buddy, and what Qt tells screen
// readers of that: the label labels the widget.
void ExpectLabelledBy(QWidget* widget, const QString& text) {
    // Several callers run this in a loop or one after another; the trace puts the label's text
    // into each failure.
    SCOPED_TRACE(text.toStdString());
    QLabel* found = nullptr;
    // A QLabel knows its buddy but a widget does not know its label, so all labels of the window
    // are searched, those of hidden steps included.
    for (QLabel* label : widget->window()->findChildren<QLabel*>()) {
        if (label->buddy() == widget) found = label;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_NE(found, nullptr) << "no label has it as its buddy";
    EXPECT_EQ(found->text(), text);
    // The same tie seen from the other side: each relation pairs an interface with its kind, and
    // the interface's object must be the label found above. The size is asserted first because
    // front() on an empty list is undefined.
    const auto relations = Accessible(widget)->relations(QAccessible::Label);
    ASSERT_EQ(relations.size(), 1);
    EXPECT_EQ(relations.front().first->object(), found);
}

// The names of the controls that the focus visits from `first`, pressing
// Tab until it comes back to it (at most `most` Tabs).
std::vector<std::string> TabRound(QWidget* first, int most = 20) {
    first->setFocus(Qt::TabFocusReason);
    std::vector<std::string> names;
    // The limit keeps a Tab chain that never returns to `first` from looping for ever: the list
    // then ends at `most` names and the comparison fails. The longest round expected here,
    // Gmail's, has 11.
    for (int tab = 0; tab < most; ++tab) {
        QWidget* focus = QApplication::focusWidget();
        // Without a focus widget, as when the window is not active, there is nothing to send the
        // key to; the round ends short.
        if (focus == nullptr) break;
        QString name = Name(focus);
        // A control without a name still takes its place in the list, by its class, such as
        // <QLineEdit>, so that a failure shows where the name is lacking.
        if (name.isEmpty()) name = QString("<") + focus->metaObject()->className() + ">";
        names.push_back(name.toStdString());
        QTest::keyClick(focus, Qt::Key_Tab);
        // Tested after the key, so `first` is listed once: with four controls the fourth Tab comes
        // back to it and four names are returned. The focus is then on `first` again.
        if (QApplication::focusWidget() == first) break;
    }
    return names;
}

// What a combo box is named: Qt 6.4 on Linux gives its current text, on
// Windows the text of its label (its buddy).
#ifdef _WIN32
const char* const kProfileName = "Thunderbird profile";
const char* const kFormatName = "Format";
#else
// Must equal the name of the profile that the tests hand to Open(), since the box shows that name
// as its current text.
const char* const kProfileName = "default-release";
// The first entry of the format box, which stays current because no test here picks another.
const char* const kFormatName = ".eml files";
#endif

// Puts two stores below the home folder before each test; the counts, paths and row numbers
// expected by the tests all come from these two.
class AccessibilityContractTest : public AssistantFixture {
protected:
    void SetUp() override {
        // Store() deals the messages out in turn: 1, 3 and 5 go to Inbox, 2, 4 and 6 to Sent
        // Items.
        Store("Documents/old pc/IM/Identities/{8A3C}/Message Store", {"Inbox", "Sent Items"}, 6);
        Store("Stick/IM/Identities/{77B0}/Message Store", {"Inbox"}, 3);
    }
};

// Walks one run through all four steps. The steps build on each other, so each change of step is
// an ASSERT: after a failed one the later checks would read the wrong page.
TEST_F(AccessibilityContractTest, EachStepShowsItsHeadingAndOnlyItsButtonsTheDefaultOneFirst) {
    Open(std::chrono::milliseconds(200));
    EXPECT_EQ(window->windowTitle(), "Quillbridge Assistant");
    EXPECT_EQ(window->heading()->text(), "Your IncrediMail mail");
    EXPECT_THAT(ShownButtons(*window), ElementsAre("Next"));
    EXPECT_TRUE(window->nextButton()->isDefault());
    // The default button is checked twice: as Qt's own property, and as the state that screen
    // readers are given.
    EXPECT_TRUE(Accessible(window->nextButton())->state().defaultButton);

    // The key goes to the list, not to the button, so this shows that Return reaches the default
    // button from another control.
    QTest::keyClick(window->storePage()->storeList(), Qt::Key_Return);
    ASSERT_EQ(window->CurrentStep(), AssistantWindow::kDestination) << "Return pressed Next";
    EXPECT_EQ(window->heading()->text(), "Where should your mail go?");
    EXPECT_THAT(ShownButtons(*window), ElementsAre("Back", "Start"));
    EXPECT_TRUE(window->startButton()->isDefault());
    EXPECT_FALSE(window->nextButton()->isDefault());

    // No destination was clicked before this, so the run goes to the one the step chose by itself.
    QTest::keyClick(window->destinationPage()->folderField(), Qt::Key_Return);
    ASSERT_EQ(window->CurrentStep(), AssistantWindow::kMoving) << "Return pressed Start";
    EXPECT_EQ(window->heading()->text(), "Moving your mail");
    EXPECT_THAT(ShownButtons(*window), ElementsAre("Stop"));
    EXPECT_TRUE(window->stopButton()->isEnabled());
    QProgressBar* progress = window->progressPage()->progressBar();
    EXPECT_EQ(Name(progress), "Progress");
    EXPECT_EQ(Accessible(progress)->role(), QAccessible::ProgressBar);
    // Waits for the first counted message, since the status line read below speaks of a mailbox
    // under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 1; }, 20000));
    // Six, not nine: the three messages of the other store are no part of this run.
    EXPECT_EQ(progress->maximum(), 6) << "the store's messages";
    NamedLabel* status = window->progressPage()->statusLabel();
    EXPECT_EQ(Name(status), "Status");
    // The name stays fixed and the description follows the text, so a screen reader can tell what
    // the label is for as well as what it says now.
    EXPECT_EQ(Description(status), status->text());
    EXPECT_THAT(status->text().toStdString(), HasSubstr(" of 6 messages"));
    EXPECT_THAT(status->text().toStdString(), HasSubstr("Mailbox: Inbox"));

    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(window->heading()->text(), "Done");
    EXPECT_THAT(ShownButtons(*window), ElementsAre("Close"));
    QTableWidget* summary = window->resultPage()->summaryTable();
    EXPECT_EQ(Name(summary), "Summary");
    EXPECT_EQ(Accessible(summary)->role(), QAccessible::Table);
    // Gathered into one list so that a failure prints the whole header. Each column needs a header
    // item of its own, as horizontalHeaderItem() gives null for a column without one.
    std::vector<std::string> columns;
    for (int column = 0; column < summary->columnCount(); ++column)
        columns.push_back(summary->horizontalHeaderItem(column)->text().toStdString());
    EXPECT_THAT(columns, ElementsAre("Mailbox", "In store", "Written", "Unreadable", "Missing attachments"));
    EXPECT_EQ(summary->rowCount(), 2) << "one row per mailbox, no totals";
    NamedLabel* result = window->resultPage()->resultLabel();
    EXPECT_EQ(Name(result), "Result");
    EXPECT_EQ(Description(result), result->text());
    EXPECT_THAT(result->text().toStdString(), HasSubstr("6 of 6 messages"));
    EXPECT_EQ(window->resultPage()->openButton()->text(), "Open destination");
    EXPECT_EQ(window->resultPage()->saveButton()->text(), "Save report...");
}

TEST_F(AccessibilityContractTest, TheFirstStepListsEachStoreWithItsCountsAndNamesItsControls) {
    Open();
    QListWidget* stores = window->storePage()->storeList();
    EXPECT_EQ(Name(stores), "Stores found");
    EXPECT_EQ(Accessible(stores)->role(), QAccessible::List);
    ASSERT_EQ(stores->count(), 2);
    // The order of the rows matters: row 0 is the one chosen at the start, and its path is the one
    // expected in the folder field below.
    EXPECT_THAT(stores->item(0)->text().toStdString(), HasSubstr("{8A3C}: 6 messages in 2 mailboxes"));
    EXPECT_THAT(stores->item(1)->text().toStdString(), HasSubstr("{77B0}: 3 messages in 1 mailbox"));
    EXPECT_EQ(stores->currentRow(), 0) << "the first store is chosen";
    QLineEdit* folder = window->storePage()->folderField();
    EXPECT_EQ(Name(folder), "Store folder");
    EXPECT_EQ(Accessible(folder)->role(), QAccessible::EditableText);
    // The field follows the chosen row: this is the path Store() made in SetUp().
    EXPECT_EQ(folder->text().toStdString(), home / "Documents/old pc/IM/Identities/{8A3C}/Message Store");
    ExpectLabelledBy(folder, "Store folder");
    EXPECT_EQ(Name(window->storePage()->chooseButton()), "Choose folder...");
    EXPECT_FALSE(window->storePage()->problemLabel()->isVisible());

    // Documents lies above the store and is not one itself, which makes it a folder to be refused.
    // Type() empties the field and sends single keys, as a user would.
    Type(folder, QString::fromStdString(home / "Documents"));
    QTest::keyClick(folder, Qt::Key_Return);
    NamedLabel* problem = window->storePage()->problemLabel();
    // The verdict is waited for, not expected as soon as the key has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return problem->isVisible(); }, 20000));
    EXPECT_EQ(Name(problem), "Store problem");
    EXPECT_EQ(Description(problem), problem->text());
    EXPECT_FALSE(window->nextButton()->isEnabled());
    EXPECT_EQ(window->CurrentStep(), AssistantWindow::kStore)
        << "Return judged the folder, and went no further";
}

TEST_F(AccessibilityContractTest, TheSecondStepNamesItsChoicesAndFieldsAndLabelsItsComboBoxes) {
    // The profile is handed in, so the test does not depend on a Thunderbird installed on the
    // machine, and the text of the profile box is known.
    Open(std::chrono::milliseconds(0), std::vector<ThunderbirdProfile>{{"default-release", home / "tb"}});
    ToDestination(DestinationKind::Thunderbird);
    DestinationPage* page = window->destinationPage();
    const std::pair<DestinationKind, const char*> kinds[] = {
        {DestinationKind::Thunderbird, "Thunderbird"},
        {DestinationKind::Gmail, "Gmail"},
        {DestinationKind::OtherImap, "Other mail account (IMAP)"},
        {DestinationKind::AppleMail, "Apple Mail (mbox files)"},
        {DestinationKind::Folder, "A folder of files"},
    };
    for (const auto& [kind, name] : kinds) {
        EXPECT_EQ(Name(page->kindButton(kind)), name);
        EXPECT_EQ(Accessible(page->kindButton(kind))->role(), QAccessible::RadioButton);
    }
    EXPECT_TRUE(page->kindButton(DestinationKind::Thunderbird)->isChecked()) << "a profile was found";
    EXPECT_EQ(Accessible(page->profileBox())->role(), QAccessible::ComboBox);
    // Checked through the buddy, not through Name(), because a combo box's accessible name differs
    // between platforms while its label does not.
    ExpectLabelledBy(page->profileBox(), "Thunderbird profile");
    EXPECT_EQ(page->profileBox()->currentText(), "default-release");

    // Choose() clicks near the left edge, on the button's indicator, because a radio button may be
    // wider than the part that takes clicks.
    Choose(page->kindButton(DestinationKind::Gmail));
    const std::pair<QLineEdit*, const char*> fields[] = {
        {page->serverField(), "Server"},        {page->portField(), "Port"},
        {page->userField(), "User name"},       {page->passwordField(), "Password"},
        {page->prefixField(), "Folder prefix"}, {page->caFileField(), "Certificate authority file"},
    };
    for (const auto& [field, name] : fields) {
        EXPECT_EQ(Name(field), name);
        EXPECT_TRUE(field->isVisible()) << name;
        ExpectLabelledBy(field, name);
    }
    EXPECT_EQ(page->serverField()->text(), "imap.gmail.com");
    EXPECT_TRUE(page->serverField()->isReadOnly());
    EXPECT_EQ(page->portField()->text(), "993");
    EXPECT_EQ(page->prefixField()->text(), "IncrediMail");
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);
    // The echo mode hides the characters on the screen; this state tells a screen reader that the
    // field holds a password.
    EXPECT_TRUE(Accessible(page->passwordField())->state().passwordEdit);
    EXPECT_TRUE(page->gmailHelp()->isVisible());
    EXPECT_THAT(page->gmailHelp()->text().toStdString(), HasSubstr("app password"));
    EXPECT_EQ(Description(page->appPasswordLink()), "https://support.google.com/accounts/answer/185833");
    // Set up before the click, so that the address the link opens is recorded here.
    OpenedAddresses opened;
    QTest::mouseClick(page->appPasswordLink(), Qt::LeftButton);
    EXPECT_EQ(opened.addresses, QStringList{"https://support.google.com/accounts/answer/185833"});

    Choose(page->kindButton(DestinationKind::OtherImap));
    // Leaving Gmail must undo what it set: the server can be edited again and its fixed name is
    // gone.
    EXPECT_FALSE(page->serverField()->isReadOnly());
    EXPECT_EQ(page->serverField()->text(), "");
    EXPECT_FALSE(page->gmailHelp()->isVisible());
    EXPECT_FALSE(page->appPasswordLink()->isVisible());

    Choose(page->kindButton(DestinationKind::Folder));
    EXPECT_EQ(Name(page->folderField()), "Destination folder");
    ExpectLabelledBy(page->folderField(), "Destination folder");
    EXPECT_EQ(Name(page->chooseButton()), "Choose destination...");
    ExpectLabelledBy(page->formatBox(), "Format");
    std::vector<std::string> formats;
    for (int i = 0; i < page->formatBox()->count(); ++i)
        formats.push_back(page->formatBox()->itemText(i).toStdString());
    EXPECT_THAT(formats, ElementsAre(".eml files", "mbox", "Maildir"));
    EXPECT_FALSE(page->serverField()->isVisible());
    // Apple Mail shares the folder field with the plain folder, but its format is settled as mbox,
    // so the format box goes away.
    Choose(page->kindButton(DestinationKind::AppleMail));
    EXPECT_TRUE(page->folderField()->isVisible());
    EXPECT_FALSE(page->formatBox()->isVisible());
    EXPECT_EQ(page->verifyBox()->text(), "Verify every message afterwards");
    // Nothing above touched this box, so it is on by default and stays so through every change of
    // destination.
    EXPECT_TRUE(page->verifyBox()->isChecked());
}

TEST_F(AccessibilityContractTest, WithoutAWayIntoThunderbirdItIsNotOfferedAndAFolderIsChosen) {
    Open();
    ToDestination(DestinationKind::Folder);
    DestinationPage* page = window->destinationPage();
    EXPECT_FALSE(page->kindButton(DestinationKind::Thunderbird)->isVisible());
    // Back and again: the choice that was made stays.
    QTest::mouseClick(window->backButton(), Qt::LeftButton);
    QTest::mouseClick(window->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(page->kindButton(DestinationKind::Folder)->isChecked());
}

TEST_F(AccessibilityContractTest, TabVisitsEveryControlOfEachStepInOrderAndGoesRound) {
    Open(std::chrono::milliseconds(0), std::vector<ThunderbirdProfile>{{"default-release", home / "tb"}});
    // Back is missing from the round because this step does not show it. Next is in it only while
    // it is enabled, as Tab passes over disabled controls.
    EXPECT_THAT(TabRound(window->storePage()->storeList()),
                ElementsAre("Stores found", "Store folder", "Choose folder...", "Next"));
    // Clicked directly, not through ToDestination(), which would click a radio button and so hide
    // where the step itself puts the focus.
    QTest::mouseClick(window->nextButton(), Qt::LeftButton);
    DestinationPage* page = window->destinationPage();
    EXPECT_EQ(QApplication::focusWidget(), page->kindButton(DestinationKind::Thunderbird));
    // Each round starts at the chosen radio button and names no other, then lists the controls
    // shown for that choice. Gmail's Server is read-only but still a stop, so that its text can be
    // read by keyboard.
    const std::pair<DestinationKind, std::vector<std::string>> rounds[] = {
        {DestinationKind::Thunderbird,
         {"Thunderbird", kProfileName, "Verify every message afterwards", "Back", "Start"}},
        {DestinationKind::Gmail,
         {"Gmail", "How to make an app password (Google's help)", "Server", "Port", "User name", "Password",
          "Folder prefix", "Certificate authority file", "Verify every message afterwards", "Back", "Start"}},
        {DestinationKind::OtherImap,
         {"Other mail account (IMAP)", "Server", "Port", "User name", "Password", "Folder prefix",
          "Certificate authority file", "Verify every message afterwards", "Back", "Start"}},
        {DestinationKind::AppleMail,
         {"Apple Mail (mbox files)", "Destination folder", "Choose destination...",
          "Verify every message afterwards", "Back", "Start"}},
        {DestinationKind::Folder,
         {"A folder of files", "Destination folder", "Choose destination...", kFormatName,
          "Verify every message afterwards", "Back", "Start"}},
    };
    for (const auto& [kind, names] : rounds) {
        SCOPED_TRACE(Name(page->kindButton(kind)).toStdString());
        Choose(page->kindButton(kind));
        EXPECT_EQ(TabRound(page->kindButton(kind)), names);
    }

    // The loop ends with the folder chosen, so this run needs no mail server.
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForResult());
    // Summary appears once: Tab has to leave the table at once, where a Qt table by default moves
    // from cell to cell.
    EXPECT_THAT(TabRound(window->resultPage()->summaryTable()),
                ElementsAre("Summary", "Open destination", "Save report...", "Close"));
}

TEST_F(AccessibilityContractTest, TheChoiceOfDestinationIsOneTabStopAndTheArrowKeysMoveWithin) {
    Open();
    ToDestination(DestinationKind::Folder);
    DestinationPage* page = window->destinationPage();
    QRadioButton* folder = page->kindButton(DestinationKind::Folder);
    folder->setFocus(Qt::TabFocusReason);
    // An arrow key moves the focus and the check mark together, so Up from the last choice selects
    // the one above it.
    QTest::keyClick(folder, Qt::Key_Up);
    QRadioButton* apple = page->kindButton(DestinationKind::AppleMail);
    EXPECT_TRUE(apple->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), apple);
    QTest::keyClick(apple, Qt::Key_Down);
    // The first Down went from Apple Mail back to the folder; this one starts at the last choice
    // and wraps to the first one shown.
    QTest::keyClick(folder, Qt::Key_Down);
    // Round the end, past Thunderbird, which is not offered here.
    EXPECT_TRUE(page->kindButton(DestinationKind::Gmail)->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), page->kindButton(DestinationKind::Gmail));
    // Back from the first control after the choice lands on the chosen one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page->appPasswordLink());
    // Going backwards has to find the chosen button, Gmail, and not the nearest one in the layout,
    // which is the last of the group.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), page->kindButton(DestinationKind::Gmail));
    // One more step back leaves the group and wraps round the window to Start, the last stop of
    // Gmail's round.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), window->startButton()) << "no other radio button is a Tab stop";
}

}  // namespace
}  // namespace qb::test
