// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <variant>

#include "run/RunAccount.h"
#include "run/RunView.h"

namespace qb {

// The reports of a run held back in the order a run on one thread makes
// them, so that what the source meets while earlier messages are still being
// stored reaches the view (and the run's account) after their outcomes.
// Between the reports stand the messages in flight and, last, an error that
// ends the run.
class ReportQueue : public RunView {
public:
    // A report to pass on as it was made; the account is null when the run
    // keeps none.
    using Report = std::function<void(RunView&, RunAccount*)>;
    // A message whose outcome the destination will tell.
    struct Message {
        std::string subject;
        std::string mailbox;
        std::int32_t number = 0;
    };
    using Entry = std::variant<Report, Message, std::exception_ptr>;

    void ShowVersion(const std::string& text) override;
    void ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) override;
    void ShowMailbox(const std::string& name) override;
    void ShowSubject(const std::string& text) override;
    void AddErrorLine(const std::string& text) override;
    void ShowErrorNotice(const std::string& text) override;
    void ShowNotice(const std::string& text) override;
    void PumpEvents() override;

    // Something for the account to record, in its turn.
    void Account(std::function<void(RunAccount&)> record);
    void AddMessage(Message message) { entries_.emplace_back(std::move(message)); }
    void AddFailure(std::exception_ptr failure) { entries_.emplace_back(failure); }

    bool Empty() const noexcept { return entries_.empty(); }
    Entry& Front() { return entries_.front(); }
    void PopFront() { entries_.pop_front(); }
    bool HoldsMessage() const noexcept;

private:
    std::deque<Entry> entries_;
};

}  // namespace qb
