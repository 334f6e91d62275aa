// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/DestinationPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "assistant/NamedLabel.h"

namespace qb {
namespace {

// Builds the second step's form and reads it back as a DestinationChoice. The radio buttons, the
// button group's ids and DestinationKind share one numbering, so a kind leads straight to its
// button and back. A change of kind runs KindChosen, which shows the panel and the fields that
// belong to it. The panels live as long as the page, so what was typed for one kind is still there
// after a look at another. The password is kept out of the choice and leaves through TakePassword.
constexpr const char* kAppPasswordHelp = "https://support.google.com/accounts/answer/185833";

// Wrapped, so that a long explanation does not force the window wide.
QLabel* Note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The name is for screen readers, which could not tell from an empty line edit what it is for.
QLineEdit* Field(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setAccessibleName(name);
    return field;
}

// A row of `form`: the label named as the field, made its buddy.
void AddRow(QFormLayout* form, const QString& name, QWidget* field) {
    auto* label = new QLabel(name, field->parentWidget());
    label->setBuddy(field);
    form->addRow(label, field);
}

// Falls back to the home folder where the system names no documents folder. For
// /home/ann/Documents the result is "/home/ann/Documents/IncrediMail mail", on Windows with
// backslashes. This is only a suggestion in the field; nothing is created here.
QString DefaultFolder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) documents = QDir::homePath();
    return QDir::toNativeSeparators(documents + "/IncrediMail mail");
}

}  // namespace

DestinationPage::DestinationPage(std::optional<std::vector<ThunderbirdProfile>> profiles, Pickers pickers,
                                 QWidget* parent)
    : QWidget(parent), pickers_(std::move(pickers)), kinds_(new QButtonGroup(this)) {
    // An absent list hides the Thunderbird button further down. An empty one leaves it on offer
    // with nothing to pick, and ChoiceProblem then asks for a profile.
    if (profiles) profileList_ = *profiles;
    // In the order of DestinationKind, because the loop's index becomes the button's id and
    // KindChosen casts that id to the enum. A new kind needs its name at the same place here, and
    // the loop's bound raised.
    const QString kindNames[] = {tr("Thunderbird"), tr("Gmail"), tr("Other mail account (IMAP)"),
                                 tr("Apple Mail (mbox files)"), tr("A folder of files")};
    auto* kindColumn = new QVBoxLayout;
    for (int kind = 0; kind < 5; ++kind) {
        auto* button = new QRadioButton(kindNames[kind], this);
        // Lets the page see the arrow keys before the button does; eventFilter turns them into a
        // move of the choice.
        button->installEventFilter(this);
        kinds_->addButton(button, kind);
        kindButtons_.push_back(button);
        kindColumn->addWidget(button);
    }
    kindColumn->addStretch(1);
    // Without a way into Thunderbird there is no such choice.
    kindButton(DestinationKind::Thunderbird)->setVisible(profiles.has_value());

    // The panels are built before the Tab chain and the first KindChosen, as both use the fields
    // that these calls create.
    thunderbirdPanel_ = MakeThunderbirdPanel(profileList_);
    accountPanel_ = MakeAccountPanel();
    filesPanel_ = MakeFilesPanel();
    auto* panels = new QVBoxLayout;
    panels->addWidget(thunderbirdPanel_);
    panels->addWidget(accountPanel_);
    panels->addWidget(filesPanel_);
    panels->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(kindColumn);
    columns->addSpacing(18);
    columns->addLayout(panels, 1);

    verify_ = new QCheckBox(tr("Verify every message afterwards"), this);
    verify_->setChecked(true);
    problem_ = new NamedLabel(tr("Destination problem"), this);
    problem_->setObjectName("problem");
    problem_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(columns, 1);
    layout->addWidget(verify_);
    layout->addWidget(problem_);

    // The focus goes round in the order of the page: the choice, its fields,
    // the check box.
    QWidget* chain[] = {kindButtons_[0], kindButtons_[1],  kindButtons_[2], kindButtons_[3], kindButtons_[4],
                        profiles_,       appPasswordLink_, server_,         port_,           user_,
                        password_,       prefix_,          caFile_,         folder_,         choose_,
                        format_,         verify_};
    // Links each widget to the one before it. Tab passes over those that are hidden, so one chain
    // serves all kinds.
    for (std::size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

    // A change of choice toggles two buttons, the old one off and the new one on; only the second
    // is acted on.
    connect(kinds_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) KindChosen();
    });
    // Thunderbird is the first choice only when there is a profile to put the mail into.
    const DestinationKind first =
        profileList_.empty() ? DestinationKind::Folder : DestinationKind::Thunderbird;
    // Checking the button already runs KindChosen through the connection above, so the panels, the
    // fields and the problem label must exist by now.
    kindButton(first)->setChecked(true);
    KindChosen();
}

// The box lists the profiles in the order of profileList_, and Choice uses the box's index to look
// the profile up there. Sorting or filtering the box alone would send the mail to the wrong
// profile.
QWidget* DestinationPage::MakeThunderbirdPanel(const std::vector<ThunderbirdProfile>& profiles) {
    auto* panel = new QWidget(this);
    profiles_ = new QComboBox(panel);
    for (const ThunderbirdProfile& profile : profiles) {
        profiles_->addItem(QString::fromStdString(profile.name));
        // The folder as a tooltip tells apart profiles that have the same name.
        profiles_->setItemData(profiles_->count() - 1, QString::fromStdString(profile.directory),
                               Qt::ToolTipRole);
    }
    auto* label = new QLabel(tr("Thunderbird profile"), panel);
    label->setBuddy(profiles_);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(profiles_);
    layout->addWidget(Note(tr("The mail goes into Thunderbird's Local Folders, in a folder \"IncrediMail\" "
                              "with one folder for each mailbox. Close Thunderbird before you start."),
                           panel));
    return panel;
}

// One panel for Gmail and other IMAP accounts. KindChosen shows the help and the link for Gmail
// only, and fills and locks the server and port there.
QWidget* DestinationPage::MakeAccountPanel() {
    auto* panel = new QWidget(this);
    gmailHelp_ =
        Note(tr("Gmail takes your mail with an app password: a password for Quillbridge alone, which "
                "Google makes for you once 2-Step Verification is on. Each mailbox becomes a label under "
                "the folder prefix."),
             panel);
    appPasswordLink_ = new QPushButton(tr("How to make an app password (Google's help)"), panel);
    appPasswordLink_->setObjectName("link");
    appPasswordLink_->setFlat(true);
    appPasswordLink_->setCursor(Qt::PointingHandCursor);
    // The button's text does not show where it leads, so the address is given to screen readers.
    appPasswordLink_->setAccessibleDescription(kAppPasswordHelp);
    connect(appPasswordLink_, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kAppPasswordHelp))); });

    server_ = Field(tr("Server"), panel);
    port_ = Field(tr("Port"), panel);
    // The validator limits what can be typed, but an emptied field still gets through to Choice,
    // which makes it port 0.
    port_->setValidator(new QIntValidator(1, 65535, port_));
    port_->setText(QString::number(kImapsPort));
    user_ = Field(tr("User name"), panel);
    password_ = Field(tr("Password"), panel);
    password_->setEchoMode(QLineEdit::Password);
    prefix_ = Field(tr("Folder prefix"), panel);
    prefix_->setText("IncrediMail");
    caFile_ = Field(tr("Certificate authority file"), panel);
    caFile_->setPlaceholderText(tr("Optional: for a server of your own"));

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    AddRow(form, tr("Server"), server_);
    AddRow(form, tr("Port"), port_);
    AddRow(form, tr("User name"), user_);
    AddRow(form, tr("Password"), password_);
    AddRow(form, tr("Folder prefix"), prefix_);
    AddRow(form, tr("Certificate authority file"), caFile_);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gmailHelp_);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(appPasswordLink_);
    linkRow->addStretch(1);
    layout->addLayout(linkRow);
    layout->addLayout(form);
    layout->addWidget(Note(tr("The password is used for this run only: it is never saved."), panel));
    return panel;
}

// One panel for Apple Mail and for a plain folder. Both use the folder row; KindChosen shows the
// format box for the folder and the import note for Apple Mail.
QWidget* DestinationPage::MakeFilesPanel() {
    auto* panel = new QWidget(this);
    folder_ = Field(tr("Destination folder"), panel);
    folder_->setText(DefaultFolder());
    choose_ = new QPushButton(tr("Choose destination..."), panel);
    auto* folderLabel = new QLabel(tr("Destination folder"), panel);
    folderLabel->setBuddy(folder_);
    format_ = new QComboBox(panel);
    // Each entry carries its FileFormat as data, which Choice reads back, so neither the order nor
    // the wording of the entries matters.
    format_->addItem(tr(".eml files"), static_cast<int>(FileFormat::Eml));
    format_->addItem(tr("mbox"), static_cast<int>(FileFormat::Mbox));
    format_->addItem(tr("Maildir"), static_cast<int>(FileFormat::Maildir));
    formatLabel_ = new QLabel(tr("Format"), panel);
    formatLabel_->setBuddy(format_);
    appleMailNote_ = Note(tr("Apple Mail takes these in with File > Import Mailboxes..., \"Files in mbox "
                             "format\": choose this folder."),
                          panel);

    folderNote_ =
        Note(tr("Quillbridge writes your mail into a folder, in one of three forms: .eml files (one "
                "file per message in a folder per mailbox, which Outlook and most mail programs open), "
                "mbox files (one per mailbox) or Maildir folders."),
             panel);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose_);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(folderNote_);
    layout->addWidget(folderLabel);
    layout->addLayout(folderRow);
    layout->addSpacing(6);
    layout->addWidget(formatLabel_);
    layout->addWidget(format_);
    layout->addWidget(appleMailNote_);
    connect(choose_, &QPushButton::clicked, this, &DestinationPage::ChooseFolder);
    return panel;
}

QRadioButton* DestinationPage::kindButton(DestinationKind kind) const {
    return kindButtons_[static_cast<std::size_t>(kind)];
}

// Fits the page to the checked button. It may run again for the same kind without harm to the
// server name it remembers.
void DestinationPage::KindChosen() {
    const auto kind = static_cast<DestinationKind>(kinds_->checkedId());
    const bool gmail = kind == DestinationKind::Gmail;
    thunderbirdPanel_->setVisible(kind == DestinationKind::Thunderbird);
    accountPanel_->setVisible(IsAccount(kind));
    filesPanel_->setVisible(kind == DestinationKind::AppleMail || kind == DestinationKind::Folder);
    formatLabel_->setVisible(kind == DestinationKind::Folder);
    format_->setVisible(kind == DestinationKind::Folder);
    appleMailNote_->setVisible(kind == DestinationKind::AppleMail);
    folderNote_->setVisible(kind == DestinationKind::Folder);
    gmailHelp_->setVisible(gmail);
    appPasswordLink_->setVisible(gmail);
    // The server field's read-only state tells whether Gmail was already set up. With
    // "mail.example.org" typed, choosing Gmail keeps that name in otherServer_ and shows
    // imap.gmail.com; leaving Gmail puts it back. Without the test, a second call under Gmail
    // would keep Gmail's own server as the other one.
    if (gmail && !server_->isReadOnly()) {
        otherServer_ = server_->text();
        server_->setText(kGmailServer);
        port_->setText(QString::number(kImapsPort));
    } else if (!gmail && server_->isReadOnly()) {
        server_->setText(otherServer_);
    }
    // Set only after the tests above, which need the state from before this change.
    server_->setReadOnly(gmail);
    port_->setReadOnly(gmail);
    user_->setPlaceholderText(gmail ? tr("you@gmail.com") : QString());
    // The choice is one Tab stop: only the chosen button takes the focus by
    // Tab, the others by the arrow keys and the mouse.
    for (QRadioButton* button : kindButtons_)
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    // A complaint about the former kind would make no sense beside the new one.
    ShowProblem({});
}

// Only the radio buttons have this filter. Up and Left go back, Down and Right go forward, and
// other keys take their normal way.
bool DestinationPage::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QRadioButton*>(watched);
    if (button != nullptr && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Left:
                return MoveChoice(button, -1);
            case Qt::Key_Down:
            case Qt::Key_Right:
                return MoveChoice(button, 1);
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Checks and focuses the next button on offer in the given direction. The key counts as handled in
// either case, so the button's own arrow handling does not move the choice a second time.
bool DestinationPage::MoveChoice(QRadioButton* from, int step) {
    const auto count = static_cast<int>(kindButtons_.size());
    int at =
        static_cast<int>(std::find(kindButtons_.begin(), kindButtons_.end(), from) - kindButtons_.begin());
    // Round the ends, past the buttons that are not offered.
    for (int tries = 0; tries < count; ++tries) {
        // Adding count keeps the remainder from going negative: with five buttons, a step of -1
        // from 0 gives 4, and a step of 1 from 4 gives 0. If Thunderbird at 0 is hidden, the next
        // try gives 1.
        at = (at + step + count) % count;
        QRadioButton* next = kindButtons_[static_cast<std::size_t>(at)];
        // Asks whether the button is hidden within the page, so the answer holds even while the
        // page itself is not on screen.
        if (next->isVisibleTo(this)) {
            next->setChecked(true);
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return true;
}

void DestinationPage::ChooseFolder() {
    // A cancelled dialog gives nothing, and the typed folder stays.
    if (const auto chosen = pickers_.folder(this, folder_->text())) folder_->setText(*chosen);
}

// Reads the fields of all kinds, hidden ones included. RequestFor later takes just those that
// matter to the chosen kind, so stale text elsewhere does no harm.
DestinationChoice DestinationPage::Choice() const {
    DestinationChoice choice;
    choice.kind = static_cast<DestinationKind>(kinds_->checkedId());
    choice.folder = folder_->text().toStdString();
    choice.format = static_cast<FileFormat>(format_->currentData().toInt());
    // An empty box has index -1. The destination then stays empty, which ChoiceProblem reports as
    // a missing profile.
    if (const int profile = profiles_->currentIndex();
        profile >= 0 && profile < static_cast<int>(profileList_.size())) {
        choice.thunderbirdDestination =
            ThunderbirdDestination(profileList_[static_cast<std::size_t>(profile)]);
    }
    choice.server = server_->text().toStdString();
    bool isNumber = false;
    choice.port = port_->text().toInt(&isNumber);
    // Port 0 lies outside 1 to 65535, so ChoiceProblem refuses it in words instead of a wrong port
    // being used.
    if (!isNumber) choice.port = 0;
    choice.user = user_->text().toStdString();
    choice.prefix = prefix_->text().toStdString();
    choice.caFile = caFile_->text().toStdString();
    choice.verify = verify_->isChecked();
    return choice;
}

// Blanks count as a password, since they may be part of one; the text is not trimmed.
bool DestinationPage::PasswordGiven() const { return !password_->text().isEmpty(); }

// Hands the password over once: the field is emptied, and a second call gives an empty string.
// PasswordGiven therefore has to be asked before this.
std::string DestinationPage::TakePassword() {
    std::string password = password_->text().toStdString();
    password_->clear();
    return password;
}

// An empty text clears and hides the label, so it takes no room while there is nothing to say.
void DestinationPage::ShowProblem(const QString& text) {
    problem_->Show(text);
    problem_->setVisible(!text.isEmpty());
}

// The checked button, because it is the one radio button that Tab can reach, and focus on another
// would part it from the choice.
QWidget* DestinationPage::FirstControl() const { return kinds_->checkedButton(); }

}  // namespace qb
