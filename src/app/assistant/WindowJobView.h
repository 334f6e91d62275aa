// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "job/JobView.h"
#include "run/RunState.h"

namespace qb {

// What the window shows of a run going on.
struct RunProgress {
    std::int32_t done = 0;
    std::int32_t total = 0;
    std::string mailbox;
};

// The window's realisation of the job's view. Its reports come on the
// run's thread; it keeps the latest progress and posts one update at a time
// to `receiver`'s thread, where `show` gets the progress as it is then, so
// that a fast run sends the window no more than it can draw. A stop asked
// for on any thread (RequestStop) becomes the run's stop in PumpEvents.
// The errors that end a run are kept for the end (Failures).
class WindowJobView : public JobView {
public:
    // `receiver` must outlive the posted updates, which Qt drops with it.
    WindowJobView(RunState& state, QObject* receiver, std::function<void(const RunProgress&)> show);

    void ShowVersion(const std::string&) override {}
    void ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) override;
    void ShowMailbox(const std::string& name) override;
    void ShowSubject(const std::string&) override {}
    void AddErrorLine(const std::string& text) override;
    void ShowErrorNotice(const std::string& text) override;
    void ShowNotice(const std::string&) override {}
    void PumpEvents() override;
    void ShowFailure(const std::string& text) override;

    void RequestStop() noexcept { stop_ = true; }
    bool StopRequested() const noexcept { return stop_; }
    // Error notices and failures, in the order they came.
    std::vector<std::string> Failures() const;
    std::vector<std::string> ErrorLines() const;

private:
    void Post();

    RunState& state_;  // the run's thread only
    QObject* const receiver_;
    const std::function<void(const RunProgress&)> show_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> posted_{false};
    mutable std::mutex mutex_;
    RunProgress latest_;                   // under mutex_
    std::vector<std::string> failures_;    // under mutex_
    std::vector<std::string> errorLines_;  // under mutex_
};

}  // namespace qb
