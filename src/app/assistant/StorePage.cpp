// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/StorePage.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "assistant/NamedLabel.h"
#include "assistant/PlainWords.h"

namespace qb {
namespace {

// Lets a person choose the store to move, from the list of those found or by naming a folder.
// Searching and judging run in scan_, whose answers come back as signals to PlacesSearched and
// FolderJudged. A selected row and a judged folder both end in ShowChoice, which records the
// result together with the field's text it belongs to. Chosen compares that text with the field,
// so an edit withdraws the choice without clearing it.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// "{8A3C...}: 1234 messages in 5 mailboxes (in /media/anna/STICK/IM/Identities)"
QString ItemText(const JudgedStore& judged) {
    QString text = Text(judged.store.identity) + ": ";
    // A store with a problem was not measured, so its size holds no counts worth showing.
    if (judged.problem.empty()) {
        text += QString::number(judged.size.messages) +
                (judged.size.messages == 1 ? " message" : " messages") + " in " +
                QString::number(judged.size.mailboxes) +
                (judged.size.mailboxes == 1 ? " mailbox" : " mailboxes");
    } else {
        text += "cannot be read";
    }
    QString where = QDir::toNativeSeparators(Text(judged.store.path));
#ifndef _WIN32
    // The home folder as Linux desktops show it.
    const QString home = QDir::homePath() + "/";
    if (where.startsWith(home)) where = "~/" + where.mid(home.size());
#endif
    // The folders above the identity tell one copy from another.
    for (int level = 0; level < 2; ++level) {
        // Each pass cuts the last part of the path: /a/b/c becomes /a/b, then /a. A separator at
        // position 0, or none at all, leaves the text as it is, so a short path is never cut to
        // nothing.
        const int separator = where.lastIndexOf(QDir::separator());
        if (separator > 0) where.truncate(separator);
    }
    return text + " (in " + where + ")";
}

}  // namespace

StorePage::StorePage(std::vector<SearchPlace> places, Pickers pickers, QWidget* parent)
    : QWidget(parent),
      pickers_(std::move(pickers)),
      searching_(new QLabel(this)),
      stores_(new QListWidget(this)),
      folder_(new QLineEdit(this)),
      choose_(new QPushButton(tr("Choose folder..."), this)),
      problem_(new NamedLabel(tr("Store problem"), this)) {
    auto* intro = new QLabel(
        tr("Quillbridge looks for the mail that IncrediMail kept on this computer and on the disks and "
           "sticks attached to it. Choose the store to move, or name the folder you copied from the old PC."),
        this);
    intro->setWordWrap(true);
    searching_->setText(tr("Looking for IncrediMail mail..."));
    searching_->setWordWrap(true);
    stores_->setAccessibleName(tr("Stores found"));
    stores_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* folderLabel = new QLabel(tr("Store folder"), this);
    folderLabel->setBuddy(folder_);
    folder_->setAccessibleName(tr("Store folder"));
    folder_->setPlaceholderText(tr("The \"Message Store\" folder, or the IM folder above it"));
    // The filter sees a key before the field does, which lets eventFilter hold back Return.
    folder_->installEventFilter(this);
    problem_->setObjectName("problem");
    problem_->hide();

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(intro);
    layout->addWidget(searching_);
    layout->addWidget(stores_, 1);
    layout->addSpacing(6);
    layout->addWidget(folderLabel);
    layout->addLayout(folderRow);
    layout->addWidget(problem_);

    connect(&scan_, &StoreScan::placesSearched, this, &StorePage::PlacesSearched);
    connect(&scan_, &StoreScan::folderJudged, this, &StorePage::FolderJudged);
    connect(stores_, &QListWidget::currentRowChanged, this, &StorePage::SelectionChanged);
    // The field emits textEdited for a person's edits but not for setText, so code that sets the
    // text must itself call whatever has to follow.
    connect(folder_, &QLineEdit::textEdited, this, &StorePage::FolderEdited);
    connect(folder_, &QLineEdit::editingFinished, this, &StorePage::JudgeFolder);
    connect(choose_, &QPushButton::clicked, this, &StorePage::ChooseFolder);
    setTabOrder(stores_, folder_);
    setTabOrder(folder_, choose_);

    // Started last, when the widgets and connections are in place. The answer is queued to this
    // thread, so PlacesSearched runs only once control is back in the event loop.
    scan_.SearchPlaces(std::move(places));
}

std::optional<JudgedStore> StorePage::Chosen() const {
    // Typing the judged text again brings its choice back without another judgement.
    if (!chosen_ || folder_->text() != judgedText_) return std::nullopt;
    return chosen_;
}

bool StorePage::eventFilter(QObject* watched, QEvent* event) {
    // Return in the folder field judges a text not judged yet, and goes no
    // further (to the default button) until the judgement is in.
    if (watched == folder_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && folder_->text() != judgedText_) {
            JudgeFolder();
            // A key swallowed here does not reach the field, which therefore emits no
            // editingFinished for it; that is why JudgeFolder is called directly.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StorePage::PlacesSearched(const std::vector<JudgedStore>& stores) {
    searched_ = true;
    if (stores.empty()) {
        searching_->setText(
            tr("No IncrediMail mail was found here. Name the folder you copied from the old PC below, or "
               "choose it with Choose folder..."));
    } else {
        searching_->setText(stores.size() == 1 ? tr("Found 1 message store:")
                                               : tr("Found %1 message stores:").arg(stores.size()));
    }
    // Read before AddStores fills the list. If a folder judged during the search has already
    // listed a store, the selection is left alone.
    const bool hadNone = listed_.empty();
    const int first = AddStores(stores);
    // What a person typed meanwhile stays chosen.
    if (hadNone && first >= 0 && folder_->text().isEmpty()) stores_->setCurrentRow(first);
    emit choiceChanged();
}

// Index i of listed_ must stay row i of the list, so both grow together here. With A and B listed,
// the stores B and C give row 1 for B, add C as row 2 and return 1. A path already listed keeps
// its earlier entry; no stores at all return -1.
int StorePage::AddStores(const std::vector<JudgedStore>& stores) {
    int first = -1;
    for (const JudgedStore& store : stores) {
        int row = -1;
        for (std::size_t i = 0; i < listed_.size(); ++i) {
            if (listed_[i].store.path == store.store.path) row = static_cast<int>(i);
        }
        if (row < 0) {
            listed_.push_back(store);
            stores_->addItem(ItemText(store));
            row = static_cast<int>(listed_.size()) - 1;
        }
        if (first < 0) first = row;
    }
    return first;
}

void StorePage::SelectionChanged() {
    const int row = stores_->currentRow();
    // The list reports row -1 when no item is current.
    if (row < 0 || row >= static_cast<int>(listed_.size())) return;
    const JudgedStore& store = listed_[static_cast<std::size_t>(row)];
    // The text is set before ShowChoice, which takes the field's text as the one the choice is
    // for.
    folder_->setText(QDir::toNativeSeparators(Text(store.store.path)));
    ShowChoice(store.problem.empty() ? std::optional<JudgedStore>(store) : std::nullopt, store.problem);
}

void StorePage::FolderEdited() {
    // Until the new text is judged, nothing is chosen; the text judged last,
    // typed again, has its problem again.
    problem_->setVisible(folder_->text() == judgedText_ && !problem_->text().isEmpty());
    emit choiceChanged();
}

void StorePage::JudgeFolder() {
    // Leaving the field also ends an edit, even if nothing was changed; a text already judged is
    // not judged again. This covers the empty field at the start, since judgedText_ is empty then
    // too.
    if (folder_->text() == judgedText_) return;
    // Only the latest ticket's answer is taken: if folder 2 is asked for while folder 1 is being
    // judged, the answer with ticket 1 is dropped in FolderJudged.
    ++ticket_;
    scan_.JudgeFolder(folder_->text().toStdString(), ticket_);
}

void StorePage::FolderJudged(int ticket, const FolderJudgement& judgement) {
    if (ticket != ticket_) return;  // a later text is being judged
    if (!judgement.problem.empty()) {
        ShowChoice(std::nullopt, judgement.problem);
        return;
    }
    const int first = AddStores(judgement.stores);
    const JudgedStore& store = listed_[static_cast<std::size_t>(first)];
    if (judgement.stores.size() == 1 && store.store.path == judgement.folder) {
        // The folder typed is the store: it is listed and chosen as typed.
        const QSignalBlocker quiet(stores_);
        // The blocked signal would run SelectionChanged, which would replace the typed text with
        // the store's path.
        stores_->setCurrentRow(first);
        ShowChoice(store.problem.empty() ? std::optional<JudgedStore>(store) : std::nullopt, store.problem);
    } else {
        // A folder above stores: its first store is chosen.
        stores_->setCurrentRow(first);
        // The list emits no signal if this row was already current, so the choice is made by a
        // direct call. Where the signal did come, the second call repeats the same result.
        SelectionChanged();
    }
}

void StorePage::ShowChoice(const std::optional<JudgedStore>& store, const std::string& problem) {
    judgedText_ = folder_->text();
    chosen_ = store;
    if (problem.empty()) {
        // The text is emptied as well as the label hidden, because FolderEdited takes a text left
        // in it for a problem that still stands.
        problem_->Show({});
        problem_->hide();
    } else {
        problem_->Show(Text(problem));
        problem_->show();
    }
    // Emitted last, so that a listener calling Chosen() gets the new state.
    emit choiceChanged();
}

void StorePage::ChooseFolder() {
    const QString start = folder_->text().isEmpty() ? QDir::homePath() : folder_->text();
    if (const auto chosen = pickers_.folder(this, start)) {
        // setText triggers neither of the field's connected signals, so the steps of an edit and
        // of its end are called in turn. A cancelled picker leaves field and choice untouched.
        folder_->setText(*chosen);
        FolderEdited();
        JudgeFolder();
    }
}

}  // namespace qb
