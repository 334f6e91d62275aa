// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/AssistantWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "assistant/DestinationPage.h"
#include "assistant/JobThread.h"
#include "assistant/ProgressPage.h"
#include "assistant/ResultPage.h"
#include "assistant/RunOutcome.h"
#include "assistant/StorePage.h"

namespace qb {
namespace {

// Leads a person through four pages in a stack and runs the job that the first two describe. Next
// keeps the chosen store, Start turns the destination into a JobThread, and that thread's finished
// signal brings the result page. ShowStep alone changes pages, and it sets the buttons and the
// focus in the same go, so they match the page shown. The job is made once and kept after its end,
// since an error met later is still shown with its report.
const char* const kHeadings[] = {"Your IncrediMail mail", "Where should your mail go?", "Moving your mail"};

QPushButton* BottomButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumWidth(96);
    return button;
}

}  // namespace

// Members are initialised in the order the header declares them: settings_ before the pages that
// read it, stack_ before the pages that take it as parent.
AssistantWindow::AssistantWindow(AssistantSettings settings, QWidget* parent)
    : QDialog(parent),
      settings_(std::move(settings)),
      heading_(new QLabel(this)),
      stepNumber_(new QLabel(this)),
      stack_(new QStackedWidget(this)),
      storePage_(new StorePage(settings_.places, settings_.pickers, stack_)),
      destinationPage_(new DestinationPage(settings_.profiles, settings_.pickers, stack_)),
      progressPage_(new ProgressPage(stack_)),
      resultPage_(new ResultPage(settings_.pickers, stack_)),
      back_(BottomButton(tr("Back"), this)),
      next_(BottomButton(tr("Next"), this)),
      start_(BottomButton(tr("Start"), this)),
      stop_(BottomButton(tr("Stop"), this)),
      close_(BottomButton(tr("Close"), this)) {
    setWindowTitle(tr("Quillbridge Assistant"));
    // A window of its own, not a dialog over another: minimize and close.
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(720, 540);

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    icon->setAccessibleName(tr("Quillbridge"));
    heading_->setObjectName("heading");
    stepNumber_->setObjectName("stepNumber");
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(stepNumber_);
    titles->addWidget(heading_);
    auto* header = new QWidget(this);
    header->setObjectName("header");
    header->setAttribute(Qt::WA_StyledBackground);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 14, 20, 14);
    headerRow->addWidget(icon);
    headerRow->addSpacing(10);
    headerRow->addLayout(titles, 1);

    // Added in the order of Step, because ShowStep and CurrentStep use the enum value as the
    // stack's index: kMoving is 2, so the progress page has to be the third.
    stack_->addWidget(storePage_);
    stack_->addWidget(destinationPage_);
    stack_->addWidget(progressPage_);
    stack_->addWidget(resultPage_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {back_, next_, start_, stop_, close_}) buttons->addWidget(button);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 16);
    body->addWidget(stack_, 1);
    body->addSpacing(10);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addLayout(body, 1);

    connect(storePage_, &StorePage::choiceChanged, this, &AssistantWindow::UpdateNext);
    connect(next_, &QPushButton::clicked, this, &AssistantWindow::GoNext);
    connect(back_, &QPushButton::clicked, this, &AssistantWindow::GoBack);
    connect(start_, &QPushButton::clicked, this, &AssistantWindow::Start);
    connect(stop_, &QPushButton::clicked, this, &AssistantWindow::Stop);
    connect(close_, &QPushButton::clicked, this, &AssistantWindow::accept);
    // Comes last, as it touches every button and the first page.
    ShowStep(kStore);
}

AssistantWindow::~AssistantWindow() = default;

AssistantWindow::Step AssistantWindow::CurrentStep() const {
    return static_cast<Step>(stack_->currentIndex());
}

void AssistantWindow::ShowStep(Step step) {
    stack_->setCurrentIndex(step);
    stepNumber_->setText(tr("Step %1 of 4").arg(step + 1));
    // kHeadings has no entry for kResult, and index 3 would read past its end. Finished and
    // ShowUnexpected set that heading from the outcome instead.
    if (step != kResult) heading_->setText(tr(kHeadings[step]));
    back_->setVisible(step == kDestination);
    next_->setVisible(step == kStore);
    start_->setVisible(step == kDestination);
    stop_->setVisible(step == kMoving);
    close_->setVisible(step == kResult);
    // Return presses the step's default button: Next, then Start.
    next_->setDefault(step == kStore);
    start_->setDefault(step == kDestination);
    close_->setDefault(false);
    // Stop greys its button out, so a change of step enables it again.
    stop_->setEnabled(true);
    UpdateNext();
    switch (step) {
        case kStore:
            storePage_->storeList()->setFocus();
            break;
        case kDestination:
            destinationPage_->FirstControl()->setFocus();
            break;
        case kMoving:
            stop_->setFocus();
            break;
        case kResult:
            resultPage_->summaryTable()->setFocus();
            break;
    }
}

void AssistantWindow::UpdateNext() { next_->setEnabled(storePage_->Chosen().has_value()); }

void AssistantWindow::GoNext() {
    // Kept for Start and Finished. Without a choice the window stays on the first step.
    store_ = storePage_->Chosen();
    if (!store_) return;
    ShowStep(kDestination);
}

void AssistantWindow::GoBack() {
    // Otherwise an old complaint would still stand there on the next visit.
    destinationPage_->ShowProblem({});
    ShowStep(kStore);
}

void AssistantWindow::Start() {
    // One run for each window: job_ stays set after the run has ended, so a second Start does
    // nothing.
    if (!store_ || job_) return;
    choice_ = destinationPage_->Choice();
    if (const auto problem = ChoiceProblem(choice_, destinationPage_->PasswordGiven())) {
        destinationPage_->ShowProblem(QString::fromStdString(*problem));
        return;
    }
    destinationPage_->ShowProblem({});
    // TakePassword empties the field, so it is called only once ChoiceProblem has found nothing; a
    // refused choice leaves the typed password in place.
    job_ = std::make_unique<JobThread>(RequestFor(store_->store, choice_, settings_.pause),
                                       WindowSecrets(destinationPage_->TakePassword()));
    job_->Job().Report().tool = "quillbridge-assistant";
    job_->Job().Report().version = QApplication::applicationVersion().toStdString();
    // Connected before the job starts, so that neither early progress nor a quick end is missed.
    connect(job_.get(), &JobThread::progressed, progressPage_, &ProgressPage::Show);
    connect(job_.get(), &JobThread::finished, this, &AssistantWindow::Finished);
    progressPage_->Begin();
    ShowStep(kMoving);
    job_->Start();
}

// Only asks for the end. The window stays at kMoving until the job's finished signal arrives, and
// the greyed button shows that the request was taken.
void AssistantWindow::Stop() {
    if (!job_) return;
    job_->RequestStop();
    stop_->setEnabled(false);
    progressPage_->Stopping();
}

void AssistantWindow::Finished() {
    std::vector<std::string> failures = job_->Failures();
    // An error that ShowUnexpected kept during the run counts as one more failure of that run.
    if (unexpected_) failures.push_back(*unexpected_);
    const RunReport& report = job_->Job().Report();
    const RunOutcome outcome = OutcomeOf(report, failures, choice_, store_ ? store_->size.messages : 0);
    resultPage_->Show(outcome, report, choice_);
    heading_->setText(QString::fromStdString(outcome.heading));
    ShowStep(kResult);
    emit runFinished();
    // The base class is called directly, so the override's check for a running job is not made
    // again.
    if (closeWhenDone_) QDialog::reject();
}

// During a run the first error is kept, later ones are dropped, and the run is stopped, so that
// Finished reports it. With no run going the outcome is built here at once, with the report of the
// ended run, or an empty one if none was started.
void AssistantWindow::ShowUnexpected(const std::string& text) {
    if (job_ && job_->Running()) {
        // Shown with the run's end, which it brings about.
        if (!unexpected_) unexpected_ = text;
        Stop();
        return;
    }
    RunOutcome outcome;
    outcome.ending = RunOutcome::Ending::Failed;
    outcome.heading = "Something went wrong";
    outcome.result = "Nothing more was written.";
    outcome.failure = PlainFailureOf(text, choice_.kind);
    resultPage_->Show(outcome, job_ ? job_->Job().Report() : RunReport{}, choice_);
    heading_->setText(QString::fromStdString(outcome.heading));
    ShowStep(kResult);
}

void AssistantWindow::reject() {
    // Closing the window, or Escape: a run going is stopped first, and the
    // window closes once it has ended.
    if (job_ && job_->Running()) {
        // Read by Finished, which then closes the window. Asking again meanwhile only repeats the
        // stop request.
        closeWhenDone_ = true;
        Stop();
        return;
    }
    QDialog::reject();
}

}  // namespace qb
