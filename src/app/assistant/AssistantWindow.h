// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "assistant/AssistantSettings.h"
#include "assistant/DestinationChoice.h"
#include "assistant/StoreScan.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace qb {

class DestinationPage;
class JobThread;
class ProgressPage;
class ResultPage;
class StorePage;

// Quillbridge Assistant: one window, four steps shown one at a time (the
// store, the destination, the run, the result), with the buttons of each
// step at the bottom. The run goes on a thread of its own; the window
// answers meanwhile, and a close asked for during the run stops it first.
class AssistantWindow : public QDialog {
    Q_OBJECT

public:
    enum Step { kStore, kDestination, kMoving, kResult };

    explicit AssistantWindow(AssistantSettings settings, QWidget* parent = nullptr);
    ~AssistantWindow() override;

    Step CurrentStep() const;
    // An error that left one of the window's handlers: shown as the end of
    // the run, in plain words.
    void ShowUnexpected(const std::string& text);

    QLabel* heading() const { return heading_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* closeButton() const { return close_; }
    StorePage* storePage() const { return storePage_; }
    DestinationPage* destinationPage() const { return destinationPage_; }
    ProgressPage* progressPage() const { return progressPage_; }
    ResultPage* resultPage() const { return resultPage_; }

signals:
    // The run ended and its result is shown.
    void runFinished();

public slots:
    void reject() override;

private:
    void ShowStep(Step step);
    void UpdateNext();
    void GoNext();
    void GoBack();
    void Start();
    void Stop();
    void Finished();

    const AssistantSettings settings_;
    QLabel* heading_;
    QLabel* stepNumber_;
    QStackedWidget* stack_;
    StorePage* storePage_;
    DestinationPage* destinationPage_;
    ProgressPage* progressPage_;
    ResultPage* resultPage_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* close_;

    std::optional<JudgedStore> store_;  // chosen in the first step
    DestinationChoice choice_;          // of the run going or last run
    std::unique_ptr<JobThread> job_;
    std::optional<std::string> unexpected_;  // an error met while the run went on
    bool closeWhenDone_ = false;
};

}  // namespace qb
