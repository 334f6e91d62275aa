// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <string>

#include "ModalAnswers.h"
#include "UiTestSupport.h"
#include "ui/BuildSettings.h"
#include "ui/FHoof.h"
#include "ui/LinkLabel.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"
#include "ui/WebLinks.h"
#include "ui/fabout.h"

namespace qb {
namespace {

using test::ModalAnswers;

// These tests check the About window and the addresses that the links hand to the desktop. A
// window opened from the main window's menu is modal, so a test queues its callback in
// ModalAnswers first, then triggers the menu item, and goes on only when the callback has closed
// the window. Whatever the test needs afterwards is copied out inside the callback. Tests of
// layout and text build TfrmAbout themselves and read its controls without showing it. Addresses
// that would have opened a browser are read back from the fixture's `opened`.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class AboutTest : public test::UiTest {
protected:
    TForm1 form;
    test::OpenedAddresses opened;
};

TEST_F(AboutTest, HelpAboutShowsAWindowBuiltAfreshEachTime) {
    ModalAnswers answers;
    QPointer<QWidget> first;
    QString secondText;
    // The first window is edited before it closes, so the second can show the original text only
    // if nothing of the first is kept.
    answers.Then([&](QWidget* modal) {
        auto* about = qobject_cast<TfrmAbout*>(modal);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle(), "About us");
        EXPECT_EQ(about->parentWidget(), &form);
        about->Memo1->setPlainText("edited by the user");
        // A QPointer turns null when its object is destroyed, so it can tell a deleted window from
        // one that is merely hidden.
        first = about;
        about->close();
    });
    answers.Then([&](QWidget* modal) {
        // The text is copied here because the window is gone when trigger() returns.
        secondText = qobject_cast<TfrmAbout*>(modal)->Memo1->toPlainText();
        modal->close();
    });
    form.MenuItem4->trigger();
    EXPECT_TRUE(first.isNull()) << "destroyed once closed";
    form.MenuItem4->trigger();
    // Without this count the null check above would also pass if no window had opened, since
    // `first` starts out null.
    EXPECT_EQ(answers.answered, 2);
    EXPECT_EQ(secondText.toStdString(), AboutText());
}

TEST_F(AboutTest, AboutIsCentredOverTheMainWindowAndCloseClosesIt) {
    // Where the whole window lies on the offscreen screen, so that nothing
    // moves it back onto the screen.
    form.move(40, 40);
    form.show();
    ModalAnswers answers;
    QRect aboutGeometry;
    answers.Then([&](QWidget* modal) {
        aboutGeometry = modal->geometry();
        QTest::mouseClick(qobject_cast<TfrmAbout*>(modal)->btnClose, Qt::LeftButton);
    });
    form.MenuItem4->trigger();
    ASSERT_EQ(answers.answered, 1);
    // The length adds the horizontal and vertical distances. QRect::center() rounds to whole
    // pixels, so 2 leaves room for one pixel in each direction.
    EXPECT_LE((aboutGeometry.center() - form.geometry().center()).manhattanLength(), 2);
}

TEST_F(AboutTest, TextIsTheTwelveLinesWithTheirTrailingBlanks) {
    TfrmAbout about(&form);
    // toPlainText() gives the line breaks of the text itself, not those of word wrapping, and
    // split() keeps empty parts. The two empty lines therefore count among the twelve, and
    // trailing blanks are compared too.
    const QStringList lines = about.Memo1->toPlainText().split(u'\n');
    const QStringList expected = {"Quillbridge was created to ",
                                  "help those who want to move all ",
                                  "there mail over to other emailing ",
                                  "programs.",
                                  "",
                                  "We have spend alot of time and ",
                                  "effort in this and if you find it ",
                                  "usefull please send us a mail at ",
                                  Q(settings::kContactAddress),
                                  "or give us a donation if you can",
                                  "",
                                  "Thanks for using our product"};
    EXPECT_EQ(lines, expected);
}

TEST_F(AboutTest, ControlsFontsAndFrame) {
    TfrmAbout about(&form);
    EXPECT_EQ(about.size(), QSize(330, 233));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    const Qt::WindowFlags flags = about.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    EXPECT_EQ(about.Label1->pos(), QPoint(16, 8));
    EXPECT_EQ(about.Label1->text(), "Corvane-IT");
    EXPECT_EQ(about.Label2->pos(), QPoint(168, 32));
    EXPECT_EQ(about.Label2->text(), Q(settings::kMakerDomainSuffix));
    EXPECT_EQ(about.Memo1->geometry(), QRect(8, 56, 184, 168));
    EXPECT_EQ(about.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_FALSE(about.Memo1->isReadOnly());
    EXPECT_EQ(about.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(about.btnDonate->geometry(), QRect(208, 56, 104, 80));
    EXPECT_EQ(about.btnDonate->text(), "Please Donate");
    // Compared as images because QPixmap has no comparison of its own.
    EXPECT_EQ(about.btnDonate->picture().toImage(), form.btnDonate->picture().toImage());
    EXPECT_EQ(about.Label3->pos(), QPoint(200, 160));
    EXPECT_EQ(about.Label3->text(), Q(settings::kMakerHost));
    EXPECT_EQ(about.btnClose->geometry(), QRect(208, 192, 75, 25));
    EXPECT_EQ(about.btnClose->text(), "&Close");

    // Naming the element type lets labels of different classes derived from QLabel share one list.
    for (QLabel* label : std::initializer_list<QLabel*>{about.Label1, about.Label3}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->font().family(), "Arial");
        EXPECT_FALSE(label->font().fixedPitch());
        EXPECT_FALSE(label->font().underline());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
    // pixelSize() returns -1 for a font sized in points, so these checks also require sizes set in
    // pixels.
    EXPECT_EQ(about.Label1->font().pixelSize(), 29);
    EXPECT_EQ(about.Label3->font().pixelSize(), 12);
    EXPECT_EQ(about.Label3->cursor().shape(), Qt::PointingHandCursor);

    // The search goes through all descendants, so a hint on any other control makes the list
    // differ.
    QList<QWidget*> hinted;
    for (QWidget* widget : about.findChildren<QWidget*>()) {
        if (!widget->toolTip().isEmpty()) hinted << widget;
    }
    EXPECT_EQ(hinted, QList<QWidget*>({about.btnDonate}));
    EXPECT_EQ(about.btnDonate->toolTip(),
              "Please donate if you can for the time spent on developing this application. Thanks.");
}

TEST_F(AboutTest, MakersHostFitsItsLabelInsideTheWindow) {
    TfrmAbout about(&form);
    // Arial may be missing where the test runs. A failure then names the font that was really used
    // to measure the text.
    SCOPED_TRACE(QFontInfo(about.Label3->font()).family().toStdString());
    EXPECT_GE(about.Label3->width(), about.Label3->sizeHint().width());
    // With its left edge at 200, a label 124 wide ends at pixel 323, inside the window's last
    // column, 329.
    EXPECT_LE(about.Label3->width(), 124);
    EXPECT_LE(about.Label3->geometry().right(), about.width() - 1);
}

TEST_F(AboutTest, TabGoesFromTheTextToCloseToDonate) {
    form.show();
    ModalAnswers answers;
    // Names, not the widgets: the About window and its controls are gone
    // once the menu item's handler has returned.
    QStringList visited;
    // An ASSERT inside the callback leaves only the callback, so the test itself checks this flag
    // afterwards.
    bool shown = false;
    const auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName() : QString();
    };
    answers.Then([&](QWidget* modal) {
        shown = qobject_cast<TfrmAbout*>(modal) != nullptr;
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
        visited << focusName();
        // Three Tabs give four names, the last of which shows that the focus comes round to the
        // text again. The text is editable, and Tab would stay in it as a character if the field
        // did not pass the key on.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusName();
        }
        test::SaveScreenshot(*modal, "about-window.png");
        modal->close();
    });
    form.MenuItem4->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(visited, QStringList({"Memo1", "btnClose", "btnDonate", "Memo1"}));
}

TEST_F(AboutTest, LinksHandTheirAddressesToTheDesktop) {
    QTest::mouseClick(form.btnDonate, Qt::LeftButton);
    form.MenuItem5->trigger();
    {
        TfrmAbout about(&form);
        QTest::mouseClick(about.Label3, Qt::LeftButton);
        QTest::mouseClick(about.btnDonate, Qt::LeftButton);
    }
    // The order is that of the clicks: Donate and the help item in the main window, then the host
    // label and Donate in the About window.
    EXPECT_EQ(opened.addresses,
              QStringList({Q(DonationPage()), Q(HelpPage()), Q(HomePage()), Q(DonationPage())}));
    EXPECT_EQ(Q(HelpPage()), "http://" + Q(settings::kMakerHost) + "/development/");
    EXPECT_EQ(Q(HomePage()), "http://" + Q(settings::kMakerHost));
    // The parameters are part of the path, joined by "&", so the address has no query.
    EXPECT_FALSE(DonationPage().find('?') != std::string::npos);
    EXPECT_TRUE(QString::fromStdString(DonationPage()).endsWith("Donation-for-Quillbridge"));
}

// The hosts and the account are passed in, so the results do not depend on the build's settings.
// The "@" of the account must come out as %40.
TEST(WebLinksTest, AddressesAreBuiltFromTheirHostsAndAccount) {
    EXPECT_EQ(DonationPageAddress("pay.example", "me@corvane.example"),
              "https://pay.example/xclick/business=me%40corvane.example"
              "&no_note=1&tax=0&currency_code=USD&item_name=Donation-for-Quillbridge");
    EXPECT_EQ(HelpPageAddress("www.maker.example"), "http://www.maker.example/development/");
    EXPECT_EQ(HomePageAddress("www.maker.example"), "http://www.maker.example");
}

TEST_F(AboutTest, EmptyAddressOpensNothing) {
    EXPECT_FALSE(OpenWebPage(""));
    EXPECT_TRUE(OpenWebPage(HomePage()));
    // One entry after two calls shows that the empty address was refused before it reached the
    // desktop.
    EXPECT_EQ(opened.addresses, QStringList({Q(HomePage())}));
}

TEST_F(AboutTest, PicturesComeFromTheProgramsResources) {
    const QList<QSize> sizes = MainIcon().availableSizes();
    EXPECT_EQ(sizes, QList<QSize>({{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    const QImage badge = DonatePicture().toImage();
    EXPECT_EQ(badge.size(), QSize(80, 42));
    EXPECT_TRUE(badge.hasAlphaChannel());
    EXPECT_EQ(qAlpha(badge.pixel(0, 0)), 0) << "transparent corners";
    // Only the sizes are compared here, not the pixels.
    EXPECT_EQ(QApplication::windowIcon().availableSizes(), sizes);
}

}  // namespace
}  // namespace qb
