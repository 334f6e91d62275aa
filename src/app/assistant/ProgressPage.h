// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "assistant/WindowJobView.h"

class QProgressBar;

namespace qb {

class NamedLabel;

// The third step, "Moving your mail": how many of the store's messages are
// written, the mailbox being written and the time left.
class ProgressPage : public QWidget {
    Q_OBJECT

public:
    explicit ProgressPage(QWidget* parent = nullptr);

    // A new run begins.
    void Begin();
    void Show(const RunProgress& progress);
    // Stop was pressed: the run ends after the messages being written.
    void Stopping();

    QProgressBar* progressBar() const { return bar_; }
    NamedLabel* statusLabel() const { return status_; }

private:
    QString TimeLeft(const RunProgress& progress) const;

    QProgressBar* bar_;
    NamedLabel* status_;
    QElapsedTimer clock_;
    bool stopping_ = false;
    RunProgress last_;
};

}  // namespace qb
