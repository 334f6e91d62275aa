// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "assistant/DestinationChoice.h"
#include "assistant/Pickers.h"
#include "assistant/RunOutcome.h"
#include "job/RunReport.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qb {

class NamedLabel;

// The fourth step: one row per mailbox of what the run did, the result in
// a sentence, what ended the run and what to do next when an error did, and
// the ways to the mail and to the console tool's report.
class ResultPage : public QWidget {
    Q_OBJECT

public:
    ResultPage(Pickers pickers, QWidget* parent = nullptr);

    void Show(const RunOutcome& outcome, const RunReport& report, const DestinationChoice& choice);

    QTableWidget* summaryTable() const { return summary_; }
    NamedLabel* resultLabel() const { return result_; }
    NamedLabel* problemLabel() const { return problem_; }
    QLabel* hintLabel() const { return hint_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* saveButton() const { return save_; }
    NamedLabel* savedLabel() const { return saved_; }

private:
    void OpenDestination();
    void SaveReport();

    const Pickers pickers_;
    QTableWidget* summary_;
    NamedLabel* result_;
    NamedLabel* problem_;
    QLabel* hint_;
    QPushButton* open_;
    QPushButton* save_;
    NamedLabel* saved_;
    RunReport report_;
    DestinationChoice choice_;
};

}  // namespace qb
