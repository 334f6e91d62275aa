// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qb {

class LinkLabel;
class PictureButton;

// The About window: the maker's name and web address, the About text, and
// Donate and Close. Built for one showing, over its owner's centre, and
// destroyed afterwards; every handler is guarded.
class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 330;
    static constexpr int kContentHeight = 233;

    explicit TfrmAbout(QWidget* owner);

    // Opens the maker's home page.
    void Label3Click();
    void btnCloseClick();
    void btnDonateClick();

    QPushButton* btnClose;
    PictureButton* btnDonate;
    QLabel* Label1;
    QLabel* Label2;
    LinkLabel* Label3;
    QPlainTextEdit* Memo1;
};

// The About text's twelve lines, joined by line breaks.
std::string AboutText();

}  // namespace qb
