// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/WindowJobView.h"

namespace qb {

// Carries a run's reports from its thread to the window. Progress and mailbox names overwrite
// latest_ and are drawn through Post, while error texts are collected under the same mutex to be
// read later.
WindowJobView::WindowJobView(RunState& state, QObject* receiver, std::function<void(const RunProgress&)> show)
    : state_(state), receiver_(receiver), show_(std::move(show)) {}

void WindowJobView::ShowProgress(std::int32_t done, std::int32_t total, const std::string&) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        latest_.done = done;
        latest_.total = total;
    }
    Post();
}

void WindowJobView::ShowMailbox(const std::string& name) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        latest_.mailbox = name;
    }
    Post();
}

void WindowJobView::AddErrorLine(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    errorLines_.push_back(text);
}

void WindowJobView::ShowErrorNotice(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back(text);
}

void WindowJobView::ShowFailure(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back(text);
}

void WindowJobView::PumpEvents() {
    // stop_ may be set on any thread, but the run's state is changed only here, on the run's own
    // thread.
    if (stop_) state_.StopRequested = true;
}

std::vector<std::string> WindowJobView::Failures() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

std::vector<std::string> WindowJobView::ErrorLines() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return errorLines_;
}

void WindowJobView::Post() {
    // One update on its way at a time; it shows what is latest when it
    // arrives, so none is lost.
    if (posted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        receiver_,
        [this] {
            // Lowered before latest_ is copied: a report that comes after the copy then posts a
            // new update. Lowered afterwards, it could leave that report undrawn.
            posted_ = false;
            RunProgress now;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                now = latest_;
            }
            // Called without the lock, so drawing does not hold up the run.
            show_(now);
        },
        Qt::QueuedConnection);
}

}  // namespace qb
