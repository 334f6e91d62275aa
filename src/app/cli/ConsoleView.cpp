// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConsoleView.h"

#include <cstdio>

#include "verify/Verification.h"

namespace qb {
namespace {

// Presents a run on two streams: `out` gets one tab-separated line per report when events are on,
// and `err` gets the text for a person. The job calls the overridden methods, which pass their
// text to Event and, where a person should see it, to ErrLine. ErrLine first wipes the live
// progress line, so that messages do not run into it. Error lines and failures are counted apart,
// because the caller derives different exit statuses from them.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

// A raw tab or line break would split an event line. The backslash is escaped too, so a reader can
// undo the step: a real line feed arrives as \n, but a typed backslash followed by n arrives as
// \\n.
std::string EventEscaped(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

ConsoleView::ConsoleView(std::ostream& out, std::ostream& err, Options options, RunState& state,
                         bool (*stopSignalled)())
    : out_(out), err_(err), options_(options), state_(state), stopSignalled_(stopSignalled) {}

void ConsoleView::Event(const char* kind, const std::string& text) {
    if (!options_.events) return;
    // Flushed at once, so that a program reading the events sees the run live.
    out_ << kind << '\t' << EventEscaped(text) << '\n' << std::flush;
}

void ConsoleView::ErrLine(const std::string& text) {
    ClearProgress();
    err_ << text << '\n' << std::flush;
}

void ConsoleView::ShowVersion(const std::string& text) { Event("version", text); }

void ConsoleView::ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) {
    Event("progress", counterText);
    done_ = done;
    total_ = total;
    // The first and last reports are drawn regardless of the redraw interval, so the display does
    // not stop short of its final count.
    DrawProgress(done == 0 || done == total);
}

void ConsoleView::ShowMailbox(const std::string& name) {
    Event("mailbox", name);
    // Only remembered here; the name appears with the next redraw.
    mailbox_ = name;
}

void ConsoleView::ShowSubject(const std::string& text) { Event("subject", text); }

void ConsoleView::AddErrorLine(const std::string& text) {
    Event("error-line", text);
    // An error line leaves ended_ alone, because the run goes on after it.
    ++errorLines_;
    ErrLine(text);
}

void ConsoleView::ShowErrorNotice(const std::string& text) {
    Event("error-notice", text);
    ended_ = true;
    ++failures_;
    ErrLine("Error: " + text);
}

void ConsoleView::ShowNotice(const std::string& text) {
    Event("notice", text);
    ErrLine(text);
}

void ConsoleView::PumpEvents() {
    // The flag is only set here, never cleared. A null function pointer is allowed and means that
    // no signal is looked for.
    if (stopSignalled_ && stopSignalled_()) state_.StopRequested = true;
}

void ConsoleView::ShowFailure(const std::string& text) {
    Event("failed", text);
    ended_ = true;
    ++failures_;
    ErrLine("Error: " + text);
}

// Problems found here raise neither counter, so the error count in ShowSummary leaves them out.
void ConsoleView::ShowVerification(const Verification& verification) {
    for (const MailboxVerification& mailbox : verification.mailboxes) {
        for (const MessageProblem& problem : mailbox.problems) {
            Event("verify-failure", ProblemLine(problem));
            ErrLine(ProblemLine(problem));
        }
    }
    Event("verified", VerifiedLine(verification));
    ErrLine(VerifiedLine(verification));
}

void ConsoleView::ShowSummary(std::int32_t written, std::int32_t total, const std::string& destination) {
    const std::int32_t errors = errorLines_ + failures_;
    ErrLine("Written " + std::to_string(written) + " of " + std::to_string(total) + " messages to " +
            destination + ", " + std::to_string(errors) + (errors == 1 ? " error" : " errors"));
}

void ConsoleView::DrawProgress(bool force) {
    if (!options_.liveProgress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - drawn_ < kRedrawInterval) return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // The 100LL widens the product to 64 bits, since 30000000 * 100 would overflow 32. One of
    // three gives 33, and a total of 0 shows 100 instead of dividing by zero.
    const int percent = total_ > 0 ? static_cast<int>(100LL * done_ / total_) : 100;
    const double rate = seconds > 0 ? done_ / seconds : 0.0;
    // Only the numbers go through the fixed buffer; the mailbox name can be of any length and is
    // streamed separately.
    char line[96];
    std::snprintf(line, sizeof line, "%d/%d (%d%%) %.0f msg/s  ", done_, total_, percent, rate);
    // Carriage return and erase-line: the display is redrawn where it stands.
    err_ << "\r\033[K" << line << mailbox_ << std::flush;
    progressShown_ = true;
}

void ConsoleView::ClearProgress() {
    if (!progressShown_) return;
    err_ << "\r\033[K";
    progressShown_ = false;
    // Forgetting the last draw time lets the next progress report bring the display back without
    // waiting out the interval.
    drawn_ = {};
}

}  // namespace qb
