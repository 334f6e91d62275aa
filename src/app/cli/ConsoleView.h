// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "job/JobView.h"
#include "run/RunState.h"

namespace qb {

// The console realisation of RunView. With `events`, every report goes to
// `out` as one line "KIND<TAB>TEXT"; on `err` go the error lines, the
// notices and, with `liveProgress`, a one-line progress display that is
// redrawn in place.
class ConsoleView : public JobView {
public:
    struct Options {
        bool events = false;
        bool liveProgress = false;
    };
    // `stopSignalled` tells whether a stop signal has come in; it is taken
    // over into `state` in PumpEvents.
    ConsoleView(std::ostream& out, std::ostream& err, Options options, RunState& state,
                bool (*stopSignalled)());

    void ShowVersion(const std::string& text) override;
    void ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) override;
    void ShowMailbox(const std::string& name) override;
    void ShowSubject(const std::string& text) override;
    void AddErrorLine(const std::string& text) override;
    void ShowErrorNotice(const std::string& text) override;
    void ShowNotice(const std::string& text) override;
    void PumpEvents() override;

    // An error that ended the run, as raised.
    void ShowFailure(const std::string& text) override;
    // A line for each message not found intact, then "Verified N of M
    // messages"; shown also with the progress display off.
    void ShowVerification(const Verification& verification) override;
    // The closing line on `err`: messages written, of how many, errors.
    void ShowSummary(std::int32_t written, std::int32_t total, const std::string& destination);

    std::int32_t ErrorLines() const { return errorLines_; }
    bool Ended() const { return ended_; }  // an error notice or a failure ended the run

private:
    void Event(const char* kind, const std::string& text);
    void ErrLine(const std::string& text);
    void DrawProgress(bool force);
    void ClearProgress();

    std::ostream& out_;
    std::ostream& err_;
    Options options_;
    RunState& state_;
    bool (*stopSignalled_)();

    std::int32_t done_ = 0;
    std::int32_t total_ = 0;
    std::int32_t errorLines_ = 0;
    std::int32_t failures_ = 0;  // error notices and errors that ended a run
    bool ended_ = false;
    std::string mailbox_;
    bool progressShown_ = false;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_{};
};

// A report's text for an event line: "\" as "\\", CR as "\r", LF as "\n"
// and TAB as "\t".
std::string EventEscaped(const std::string& text);

}  // namespace qb
