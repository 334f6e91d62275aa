// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/ProgressPage.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "assistant/NamedLabel.h"

namespace qb {
namespace {

// Below this much done, the rate says too little about the time left.
constexpr qint64 kMeasuringMs = 1500;

}  // namespace

ProgressPage::ProgressPage(QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar(this)), status_(new NamedLabel(tr("Status"), this)) {
    auto* intro = new QLabel(tr("Quillbridge copies every message of the store, with its attachments. The "
                                "IncrediMail store itself is not changed."),
                             this);
    intro->setWordWrap(true);
    bar_->setAccessibleName(tr("Progress"));
    bar_->setTextVisible(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(intro);
    layout->addSpacing(12);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    layout->addStretch(1);
}

// Has to come before the first Show of a run, since TimeLeft measures from this clock. Clearing
// `last_` and `stopping_` keeps an earlier run's count and stop notice out of the new one. The
// range 0 to 1 shows an empty bar, where 0 to 0 would show Qt's busy indicator.
void ProgressPage::Begin() {
    clock_.start();
    stopping_ = false;
    last_ = {};
    bar_->setRange(0, 1);
    bar_->setValue(0);
    status_->Show(tr("Opening the store..."));
}

void ProgressPage::Show(const RunProgress& progress) {
    last_ = progress;
    // A store without messages is done as soon as it begins.
    bar_->setRange(0, std::max(progress.total, 1));
    // Set after the range, because QProgressBar ignores a value outside its current range. With no
    // messages the range is 0 to 1, and 1 shows it full.
    bar_->setValue(progress.total == 0 ? 1 : progress.done);
    QString text = tr("%1 of %2 messages").arg(progress.done).arg(progress.total);
    if (!progress.mailbox.empty())
        text += "\n" + tr("Mailbox: %1").arg(QString::fromStdString(progress.mailbox));
    text += "\n" + (stopping_ ? tr("Stopping after the messages being written...") : TimeLeft(progress));
    status_->Show(text);
}

// Redraws the last known progress at once, so the notice does not wait for the next message; later
// calls of Show keep it in place of the time left.
void ProgressPage::Stopping() {
    stopping_ = true;
    Show(last_);
}

// Projects the average time per message so far onto those remaining: 200 of 1000 done in 60000 ms
// is 300 ms each, so 240 seconds, shown as 4 minutes. The tests for a finished run and for nothing
// done come first, which also keeps the division from meeting a zero.
QString ProgressPage::TimeLeft(const RunProgress& progress) const {
    const qint64 elapsed = clock_.elapsed();
    if (progress.done >= progress.total) return tr("Finishing...");
    if (progress.done == 0 || elapsed < kMeasuringMs) return tr("Working out the time left...");
    const double perMessage = static_cast<double>(elapsed) / progress.done;
    const auto seconds = static_cast<qint64>(perMessage * (progress.total - progress.done) / 1000.0);
    if (seconds < 60) return tr("Less than a minute left");
    // Rounds to the nearest minute: 89 seconds gives 1, 90 gives 2.
    const qint64 minutes = (seconds + 30) / 60;
    // Minutes are kept up to 89; from 90 on, hours are rounded the same way, so 90 minutes reads
    // as 2 hours and the singular "1 hour" never arises.
    if (minutes < 90)
        return minutes == 1 ? tr("About 1 minute left") : tr("About %1 minutes left").arg(minutes);
    return tr("About %1 hours left").arg((minutes + 30) / 60);
}

}  // namespace qb
