// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ReportQueue.h"

#include <algorithm>

namespace qb {

// Turns each report into a closure in entries_, to be run later against the view and account that
// are handed to it then. Texts and numbers are captured by value, since the caller's strings may
// be gone when the closure runs. Reports, messages and failures share one deque, so their order of
// arrival is the order of replay.
void ReportQueue::ShowVersion(const std::string& text) {
    entries_.emplace_back(Report([text](RunView& view, RunAccount*) { view.ShowVersion(text); }));
}

void ReportQueue::ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) {
    entries_.emplace_back(Report([done, total, counterText](RunView& view, RunAccount*) {
        view.ShowProgress(done, total, counterText);
    }));
}

void ReportQueue::ShowMailbox(const std::string& name) {
    entries_.emplace_back(Report([name](RunView& view, RunAccount*) { view.ShowMailbox(name); }));
}

void ReportQueue::ShowSubject(const std::string& text) {
    entries_.emplace_back(Report([text](RunView& view, RunAccount*) { view.ShowSubject(text); }));
}

void ReportQueue::AddErrorLine(const std::string& text) {
    entries_.emplace_back(Report([text](RunView& view, RunAccount*) { view.AddErrorLine(text); }));
}

// Returns at once; the wait for the user takes place when the entry is replayed.
void ReportQueue::ShowErrorNotice(const std::string& text) {
    entries_.emplace_back(Report([text](RunView& view, RunAccount*) { view.ShowErrorNotice(text); }));
}

void ReportQueue::ShowNotice(const std::string& text) {
    entries_.emplace_back(Report([text](RunView& view, RunAccount*) { view.ShowNotice(text); }));
}

void ReportQueue::PumpEvents() {
    entries_.emplace_back(Report([](RunView& view, RunAccount*) { view.PumpEvents(); }));
}

void ReportQueue::Account(std::function<void(RunAccount&)> record) {
    entries_.emplace_back(Report([record = std::move(record)](RunView&, RunAccount* account) {
        // Without an account the entry still takes its turn, and record is dropped.
        if (account) record(*account);
    }));
}

bool ReportQueue::HoldsMessage() const noexcept {
    // Reports and failures do not count, so this can be false while Empty is false too.
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry& entry) { return std::holds_alternative<Message>(entry); });
}

}  // namespace qb
