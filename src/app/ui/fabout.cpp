// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fabout.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/BuildSettings.h"
#include "ui/Guard.h"
#include "ui/LinkLabel.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"
#include "ui/ProgramFont.h"
#include "ui/WebLinks.h"

namespace qb {
namespace {

// Builds the whole About window in its constructor, at fixed pixel positions, and connects its
// link and two buttons to their handlers. The handlers open a web page or close the window. The
// host, domain suffix and contact address come from the build's settings. Clicks arrive through
// ConnectGuarded, so an error in a handler goes to the error box and not through Qt's frames.
void MakeBlue(QLabel* label) {
    // Works on a copy of the label's palette, so its other colours stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
}

}  // namespace

std::string AboutText() {
    // The blanks at the ends of lines belong to the text.
    return "Quillbridge was created to \n"
           "help those who want to move all \n"
           "there mail over to other emailing \n"
           "programs.\n"
           "\n"
           "We have spend alot of time and \n"
           "effort in this and if you find it \n"
           "usefull please send us a mail at \n" +
           std::string(settings::kContactAddress) +
           "\n"
           "or give us a donation if you can\n"
           "\n"
           "Thanks for using our product";
}

// Each child has the dialog as its parent, which deletes it; the member pointers must not be
// deleted or used after the window is gone.
TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About us"));
    // CustomizeWindowHint turns off the default title bar hints, so the window asks for just those
    // listed: a title, a system menu and a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("Corvane-IT"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    // Comes before adjustSize(), which measures the text in the font set at that time.
    Label1->setFont(ArialFont(29));
    MakeBlue(Label1);
    Label1->move(16, 8);
    Label1->adjustSize();

    Label2 = new QLabel(QString::fromUtf8(settings::kMakerDomainSuffix), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->move(168, 32);
    Label2->adjustSize();

    Memo1 = new QPlainTextEdit(QString::fromStdString(AboutText()), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 56, 184, 168);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Otherwise Tab would type a tab into the memo, which has the focus at first, and would not
    // lead on to the buttons.
    Memo1->setTabChangesFocus(true);
    // No label names the memo on screen, so screen readers get a name here.
    Memo1->setAccessibleName(QStringLiteral("About Quillbridge"));

    btnDonate = new PictureButton(QStringLiteral("Please Donate"), DonatePicture(), this);
    btnDonate->setObjectName(QStringLiteral("btnDonate"));
    btnDonate->setGeometry(208, 56, 104, 80);
    btnDonate->setToolTip(QStringLiteral(
        "Please donate if you can for the time spent on developing this application. Thanks."));

    Label3 = new LinkLabel(QString::fromUtf8(settings::kMakerHost), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(ArialFont(12));
    MakeBlue(Label3);
    Label3->move(200, 160);
    Label3->adjustSize();

    // The "&" makes Alt+C press the button.
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(208, 192, 75, 25);

    // Qt's default order follows creation, which would put Donate before Close; here Tab goes from
    // the memo to Close and then to Donate.
    QWidget::setTabOrder(Memo1, btnClose);
    QWidget::setTabOrder(btnClose, btnDonate);
    Memo1->setFocus();

    ConnectGuarded(Label3, &LinkLabel::clicked, this, &TfrmAbout::Label3Click);
    ConnectGuarded(btnClose, &QPushButton::clicked, this, &TfrmAbout::btnCloseClick);
    ConnectGuarded(btnDonate, &QPushButton::clicked, this, &TfrmAbout::btnDonateClick);

    // Sets minimum and maximum size alike, so the user cannot resize a window whose children would
    // not move with it.
    setFixedSize(kContentWidth, kContentHeight);
}

void TfrmAbout::Label3Click() { OpenWebPage(HomePage()); }

// Goes through the dialog's close event, as the title bar's close button does, and so ends a
// running exec() as rejected.
void TfrmAbout::btnCloseClick() { close(); }

void TfrmAbout::btnDonateClick() { OpenWebPage(DonationPage()); }

}  // namespace qb
