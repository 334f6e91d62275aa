// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/ResultPage.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "assistant/NamedLabel.h"
#include "common/ErrorText.h"
#include "files/FileSystem.h"

namespace qb {
namespace {

// Shows how a run ended and lets the person open the destination or save the report. Show fills
// the labels and the table and keeps copies of the report and the choice; the two buttons work
// from those copies later, so Show has to come before either is of use. OpenDestination picks what
// to open by the kind of destination, and SaveReport asks for a path through the pickers and
// writes the kept report there. The outcome of saving appears in a label of its own, apart from
// the run's result.
constexpr const char* kGmailWeb = "https://mail.google.com/";

// Leaves out the editable flag, so a cell can be selected but not changed. The item has no parent
// here; the table takes ownership of it in setItem.
QTableWidgetItem* Cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

ResultPage::ResultPage(Pickers pickers, QWidget* parent)
    : QWidget(parent),
      pickers_(std::move(pickers)),
      summary_(new QTableWidget(0, 5, this)),
      result_(new NamedLabel(tr("Result"), this)),
      problem_(new NamedLabel(tr("Problem"), this)),
      hint_(new QLabel(this)),
      open_(new QPushButton(tr("Open destination"), this)),
      save_(new QPushButton(tr("Save report..."), this)),
      saved_(new NamedLabel(tr("Report"), this)) {
    summary_->setAccessibleName(tr("Summary"));
    summary_->setHorizontalHeaderLabels(
        {tr("Mailbox"), tr("In store"), tr("Written"), tr("Unreadable"), tr("Missing attachments")});
    summary_->verticalHeader()->hide();
    summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the buttons; the arrow keys move within the table.
    summary_->setTabKeyNavigation(false);
    summary_->setSelectionBehavior(QAbstractItemView::SelectRows);
    summary_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The counts take just the width they need, which leaves the rest to the mailbox names in
    // column 0.
    for (int column = 1; column < 5; ++column)
        summary_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    problem_->setObjectName("problem");
    problem_->hide();
    hint_->setWordWrap(true);
    hint_->hide();
    saved_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(open_);
    buttons->addWidget(save_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(result_);
    layout->addWidget(problem_);
    layout->addWidget(hint_);
    layout->addWidget(summary_, 1);
    layout->addLayout(buttons);
    layout->addWidget(saved_);
    // Puts the buttons right after the table in the Tab order, whatever order the widgets were
    // created in.
    setTabOrder(summary_, open_);
    setTabOrder(open_, save_);

    connect(open_, &QPushButton::clicked, this, &ResultPage::OpenDestination);
    connect(save_, &QPushButton::clicked, this, &ResultPage::SaveReport);
}

// May be called again for another run: each label is set or hidden anew, so nothing of the earlier
// outcome remains. The problem label is shown only when the run carries a failure, with what
// happened on one line and what to do next below it.
void ResultPage::Show(const RunOutcome& outcome, const RunReport& report, const DestinationChoice& choice) {
    report_ = report;
    choice_ = choice;
    result_->Show(QString::fromStdString(outcome.result));
    if (outcome.failure) {
        problem_->Show(QString::fromStdString(outcome.failure->what + "\n" + outcome.failure->next));
        problem_->show();
    } else {
        problem_->hide();
    }
    hint_->setText(QString::fromStdString(outcome.hint));
    hint_->setVisible(!outcome.hint.empty());

    // Drops the earlier rows, and the table deletes their items with them; without this a second
    // run's mailboxes would be added below the first's.
    summary_->setRowCount(0);
    // One row for each mailbox of each store's run. Mailboxes of the same name in two stores are
    // not merged but get a row each.
    for (const StoreRun& run : report.runs) {
        for (const RunAccount::Mailbox& mailbox : run.account.Mailboxes()) {
            const int row = summary_->rowCount();
            summary_->insertRow(row);
            summary_->setItem(row, 0, Cell(QString::fromStdString(mailbox.name), false));
            summary_->setItem(row, 1, Cell(QString::number(mailbox.rows), true));
            summary_->setItem(row, 2, Cell(QString::number(mailbox.written), true));
            // The "Unreadable" column adds up two lists: 3 unreadable and 2 refused messages show
            // as 5. The report keeps them apart.
            summary_->setItem(
                row, 3, Cell(QString::number(mailbox.unreadable.size() + mailbox.refused.size()), true));
            summary_->setItem(row, 4, Cell(QString::number(mailbox.missingAttachments.size()), true));
        }
    }
    // An account other than Gmail has no page of its own to open.
    open_->setEnabled(choice.kind != DestinationKind::OtherImap);
    // The note about a saved report belongs to the previous run's report, no longer the one kept
    // here.
    saved_->hide();
}

// The last branch opens a folder of files. It would also take OtherImap, but Show disables the
// button for that kind.
void ResultPage::OpenDestination() {
    if (choice_.kind == DestinationKind::Gmail) {
        QDesktopServices::openUrl(QUrl(kGmailWeb));
    } else if (choice_.kind == DestinationKind::Thunderbird) {
        // The profile's folder: "thunderbird:" and the folder.
        const std::string& destination = choice_.thunderbirdDestination;
        // Cuts after the first colon only, so a drive letter survives: in "thunderbird:C:/p" the
        // colon is at 11 and substr(12) gives "C:/p". Without a colon, find gives npos, adding 1
        // wraps to 0 and the whole text is taken. The minimum keeps the start within the string,
        // as substr throws beyond its end.
        const std::string folder =
            destination.substr(std::min(destination.find(':') + 1, destination.size()));
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(choice_.folder)));
    }
}

// Suggests a file name in the documents folder, or in the home folder when the platform names
// none. Cancelling the dialog returns early and leaves an earlier note about saving as it was.
void ResultPage::SaveReport() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) documents = QDir::homePath();
    const auto path =
        pickers_.saveReport(this, QDir::toNativeSeparators(documents + "/quillbridge-report.json"));
    if (!path) return;
    FileSystem files;
    // A text returned here means that writing failed; it becomes part of the note instead of
    // leaving the slot as an exception. The button stays usable, so the person can try another
    // folder.
    if (const auto failure = ErrorTextOf([&] { WriteReport(path->toStdString(), report_, files); })) {
        saved_->Show(tr("The report could not be saved: %1. Choose another folder.")
                         .arg(QString::fromStdString(*failure)));
    } else {
        saved_->Show(tr("The report was saved as %1.").arg(*path));
    }
    saved_->show();
}

}  // namespace qb
