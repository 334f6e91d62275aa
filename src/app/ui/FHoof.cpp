// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FHoof.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <limits>
#include <memory>

#include "output/FileConversion.h"
#include "ui/BuildSettings.h"
#include "ui/DirectoryEdit.h"
#include "ui/ErrorList.h"
#include "ui/Guard.h"
#include "ui/MarqueeProgressBar.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"
#include "ui/UnhandledError.h"
#include "ui/WebLinks.h"
#include "ui/fabout.h"

namespace qb {
namespace {

// Builds the main window at fixed positions, shows a run's reports in its controls and starts,
// stops and outlives the run. Button1Click calls ConvertStore directly and hands it the window as
// its RunView, so the window stays responsive during a run through PumpEvents. Stop and close
// requests are therefore left as flags: State.StopRequested for the run, closeAsked_ for the
// window, which closes itself once the run is over. The controls must exist before the tab order
// and the handlers are set up, since both use their pointers.
const char* const kStoreDirHint =
    "Normally : C:\\Document and Settings\\(Username)\\Local Settings\\Application Data\\IM\\Indetitiets\\"
    "(target identity)\\Message Store";
const char* const kOutputDirHint = "Where all the EML files must be dumped";

// Labels take the width and height of their text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    // No layout manages these labels, so without this the text could be cut off at the widget's
    // initial size.
    label->adjustSize();
    return label;
}

// Fields show no text that names them: screen readers take the name of
// the label beside them.
QLineEdit* MakeField(QWidget* parent, const char* name, const QRect& geometry, const QLabel* label) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    // QLineEdit stops at 32767 characters by default; raising the limit keeps longer text whole.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setGeometry(geometry);
    // Copied once, so the label must already exist and a later change of its text would not reach
    // the screen reader.
    field->setAccessibleName(label->text());
    return field;
}

DirectoryEdit* MakeDirectoryField(QWidget* parent, const char* name, const QRect& geometry, const char* hint,
                                  const QLabel* label, const QString& browseName) {
    auto* field = new DirectoryEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->textField()->setMaxLength(std::numeric_limits<int>::max());
    field->setGeometry(geometry);
    field->setHint(QString::fromLatin1(hint));
    field->setAccessibleNames(label->text(), browseName);
    return field;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

void ShowModalBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const std::string& text) {
    QMessageBox box(icon, title, QString::fromStdString(text), QMessageBox::Ok, parent);
    // Texts can carry names or paths; as plain text, something like "<b>" in them is shown and not
    // taken for markup.
    box.setTextFormat(Qt::PlainText);
    // Blocks until the box is dismissed, but in an event loop of its own, so other events are
    // still delivered meanwhile.
    box.exec();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(
        QStringLiteral("Quillbridge by Corvane IT (%1)").arg(QString::fromUtf8(settings::kMakerHost)));
    // Close and minimize; no maximize, which Qt's default flags would offer.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    setCentralWidget(content);
    CreateControls(content);
    CreateMenu();
    SetTabOrder();
    ConnectHandlers();

    // The menu bar's height depends on the font and the style, so it is
    // measured as the window's layout will: for the window's width. With
    // Windows' style its size hint is a pixel short of that.
    const int menuHeight = MainMenu1->heightForWidth(kContentWidth);
    // The content keeps its 440 pixels and the menu bar comes on top: a bar 22 pixels high makes
    // the window 628 by 462. A height of zero or less means the style gave no height for that
    // width, and the size hint stands in.
    setFixedSize(kContentWidth,
                 kContentHeight + (menuHeight > 0 ? menuHeight : MainMenu1->sizeHint().height()));
    move(347, 143);
    // The focus proxy passes this on to the text part, so the user can type the store folder at
    // once.
    edtIncDir->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls(QWidget* content) {
    // Each label is made before the field beside it, because the field takes its accessible name
    // from the label's text.
    Label1 = MakeLabel(content, "Label1", QStringLiteral("Incredimail Message Store Dir"), 16, 15);
    edtIncDir = MakeDirectoryField(content, "edtIncDir", QRect(176, 8, 304, 21), kStoreDirHint, Label1,
                                   QStringLiteral("Browse for the store folder"));
    Label2 = MakeLabel(content, "Label2", QStringLiteral("Output Directory"), 16, 53);
    edtOutputdir = MakeDirectoryField(content, "edtOutputdir", QRect(176, 46, 304, 21), kOutputDirHint,
                                      Label2, QStringLiteral("Browse for the output folder"));
    Button1 = MakeButton(content, "Button1", QStringLiteral("&Convert"), QRect(112, 72, 75, 25));
    btnStop = MakeButton(content, "btnStop", QStringLiteral("&Stop"), QRect(200, 72, 75, 25));
    Label3 = MakeLabel(content, "Label3", QStringLiteral("Incredimail DB Version"), 280, 83);
    edtDBver = MakeField(content, "edtDBver", QRect(400, 76, 80, 21), Label3);
    edtDBver->setEnabled(false);
    edtDBver->setReadOnly(true);

    prgB = new MarqueeProgressBar(content);
    prgB->setObjectName(QStringLiteral("prgB"));
    prgB->setGeometry(16, 104, 600, 20);
    prgB->setAccessibleName(QStringLiteral("Progress"));

    lblHoev = MakeLabel(content, "lblHoev", QStringLiteral("0/0"), 296, 136);
    Label5 = MakeLabel(content, "Label5", QStringLiteral("Mailbox"), 48, 159);
    edtMailbox = MakeField(content, "edtMailbox", QRect(112, 152, 496, 21), Label5);
    edtMailbox->setEnabled(false);
    Label6 = MakeLabel(content, "Label6", QStringLiteral("Message"), 48, 199);
    edtMsgBusy = MakeField(content, "edtMsgBusy", QRect(112, 192, 496, 21), Label6);
    edtMsgBusy->setEnabled(false);
    Label4 = MakeLabel(content, "Label4", QStringLiteral("Errors"), 576, 224);

    // Its lowest 10 pixels lie below the content area, as designed.
    Memo1 = new ErrorList(content);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(16, 240, 592, 210);
    Memo1->setAccessibleName(Label4->text());
    // QRect's bottom() is top + height - 1, hence the + 1: 240 + 210 - 1 = 449, and 449 + 1 - 440
    // leaves the 10 pixels to keep free. Working from the geometry means it must be set first.
    Memo1->SetHiddenBottom(Memo1->geometry().bottom() + 1 - kContentHeight);

    btnDonate = new PictureButton(QStringLiteral("Please Donate"), DonatePicture(), content);
    btnDonate->setObjectName(QStringLiteral("btnDonate"));
    btnDonate->setGeometry(512, 8, 104, 80);
    btnDonate->setToolTip(QStringLiteral(
        "Please donate if you can for the time spent on developing this application. Thanks."));
}

void TForm1::CreateMenu() {
    // QMainWindow creates its menu bar on the first call and owns it.
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MenuItem1 = MainMenu1->addMenu(QStringLiteral("File"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem3 = MenuItem1->addAction(QStringLiteral("Exit"));
    MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
    MenuItem2 = MainMenu1->addMenu(QStringLiteral("Help"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    MenuItem5 = MenuItem2->addAction(QStringLiteral("Online Help"));
    MenuItem5->setObjectName(QStringLiteral("MenuItem5"));
    MenuItem4 = MenuItem2->addAction(QStringLiteral("About"));
    MenuItem4->setObjectName(QStringLiteral("MenuItem4"));
}

void TForm1::SetTabOrder() {
    // Disabled fields and the bar keep their places but take no focus.
    QWidget* const order[] = {edtIncDir, Button1,    edtOutputdir, edtDBver, prgB,
                              Memo1,     edtMailbox, edtMsgBusy,   btnStop,  btnDonate};
    // setTabOrder links one pair at a time, so the chain is built from front to back, each step
    // starting at the widget the previous one ended on.
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::ConnectHandlers() {
    ConnectGuarded(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    ConnectGuarded(btnStop, &QPushButton::clicked, this, &TForm1::btnStopClick);
    ConnectGuarded(btnDonate, &QPushButton::clicked, this, &TForm1::btnDonateClick);
    ConnectGuarded(MenuItem1, &QMenu::aboutToShow, this, &TForm1::MenuItem1Click);
    ConnectGuarded(MenuItem3, &QAction::triggered, this, &TForm1::MenuItem3Click);
    ConnectGuarded(MenuItem4, &QAction::triggered, this, &TForm1::MenuItem4Click);
    ConnectGuarded(MenuItem5, &QAction::triggered, this, &TForm1::MenuItem5Click);
}

void TForm1::ShowVersion(const std::string& text) { edtDBver->setText(QString::fromStdString(text)); }

void TForm1::ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) {
    prgB->SetMaximum(total);
    prgB->SetPosition(done);
    lblHoev->setText(QString::fromStdString(counterText));
    // The label was sized for "0/0"; a longer counter such as "120/4500" would be cut off without
    // a new size.
    lblHoev->adjustSize();
}

void TForm1::ShowMailbox(const std::string& name) { edtMailbox->setText(QString::fromStdString(name)); }

void TForm1::ShowSubject(const std::string& text) { edtMsgBusy->setText(QString::fromStdString(text)); }

void TForm1::AddErrorLine(const std::string& text) { Memo1->AppendLine(QString::fromStdString(text)); }

void TForm1::ShowErrorNotice(const std::string& text) {
    ShowModalBox(this, QMessageBox::Critical, QStringLiteral("Error"), text);
}

void TForm1::ShowNotice(const std::string& text) {
    ShowModalBox(this, QMessageBox::NoIcon, QCoreApplication::applicationName(), text);
}

// The conversion runs on the thread that handles the window's events, so clicks on Stop, a request
// to close and repainting get their turn here while it works. Handlers can thus run in the middle
// of Button1Click, and must cope with that.
void TForm1::PumpEvents() { QCoreApplication::processEvents(); }

void TForm1::Button1Click() {
    try {
        // Returns when the conversion has ended. The window serves as the view, while Store and
        // State are members, so they stay valid however the call ends.
        ConvertStore(edtIncDir->text().toStdString(), edtOutputdir->text().toStdString(), *this, Store,
                     State);
    } catch (...) {
        // A close put off during the run has to be honoured when the run fails too. The rethrow
        // then lets the guard around the handler show the error.
        CloseIfAsked();
        throw;
    }
    CloseIfAsked();
}

// Merely leaves a request and returns at once; ending the run is up to the code that reads the
// flag.
void TForm1::btnStopClick() { State.StopRequested = true; }

void TForm1::btnDonateClick() { OpenWebPage(DonationPage()); }

void TForm1::MenuItem1Click() {}

// Goes through closeEvent, so Exit during a run is put off just like the window's close button.
void TForm1::MenuItem3Click() { close(); }

void TForm1::MenuItem4Click() {
    // Built afresh for every showing, so that edits of the last one are gone.
    const auto frmAbout = std::make_unique<TfrmAbout>(this);
    // Modal: returns when the dialog is closed, and the unique_ptr then destroys it instead of
    // leaving it to its parent window.
    frmAbout->exec();
}

void TForm1::MenuItem5Click() { OpenWebPage(HelpPage()); }

void TForm1::closeEvent(QCloseEvent* event) {
    // Set before the test for a run, so the request to end is on record even when the window
    // refuses to close for now.
    TheApplicationFlags().EndRequested = true;
    if (State.Running) {
        // Remembered because the ignored event is lost. When the conversion has returned,
        // CloseIfAsked calls close(), which comes back here with Running false and is accepted.
        closeAsked_ = true;
        event->ignore();
        return;
    }
    event->accept();
}

void TForm1::CloseIfAsked() {
    // Running is tested as well because Button1Click can be entered again from PumpEvents during a
    // run; that inner call must not close the window while the outer one is still converting.
    if (closeAsked_ && !State.Running) close();
}

}  // namespace qb
