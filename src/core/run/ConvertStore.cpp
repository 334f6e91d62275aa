// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ConvertStore.h"

#include <thread>

#include "common/ErrorText.h"
#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "run/MessageErrorLine.h"
#include "run/MessageSource.h"
#include "run/ReportQueue.h"
#include "verify/ExpectedMessages.h"

namespace qb {
namespace {

std::string CounterText(std::int32_t done, std::int32_t total) {
    return std::to_string(done) + "/" + std::to_string(total);
}

// Marks the run as going for as long as it lives.
class RunningFlag {
public:
    explicit RunningFlag(RunState& state) : state_(state) { state_.Running = true; }
    ~RunningFlag() { state_.Running = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    RunState& state_;
};

// Takes back what the destination has not confirmed, unless the run
// reached its end.
class UnconfirmedGuard {
public:
    explicit UnconfirmedGuard(Destination& destination) : destination_(destination) {}
    ~UnconfirmedGuard() {
        if (!finished_) destination_.Abandon();
    }
    UnconfirmedGuard(const UnconfirmedGuard&) = delete;
    UnconfirmedGuard& operator=(const UnconfirmedGuard&) = delete;

    void Finish() {
        destination_.Finish();
        finished_ = true;
    }

private:
    Destination& destination_;
    bool finished_ = false;
};

// A run reads on the run's thread, one message after the other, and hands
// each to the destination, which may store several at once. The reports of
// what the source meets wait in a queue until the messages before them are
// done, so that the view sees the same reports, in the same order, as from a
// run that stores each message before it reads the next.
class Run {
public:
    Run(RunView& view, StoreComponents& components, RunState& state, Destination& destination,
        FileSystem& files, const RunOptions& options)
        : view_(view),
          components_(components),
          state_(state),
          destination_(destination),
          files_(files),
          account_(options.account),
          expected_(options.expected),
          pause_(options.pause) {}

    void Execute(const StoreLayout& store) {
        try {
            Convert(store);
        } catch (...) {
            if (account_) account_->End(RunAccount::Ending::Failed, ErrorText(std::current_exception()));
            throw;
        }
    }

private:
    void Convert(const StoreLayout& store) {
        MessageSource source(components_, store, files_, [this](const std::string& mailbox) {
            return destination_.BeginMailbox(mailbox);
        });
        UnconfirmedGuard unconfirmed(destination_);  // after the source, so it is taken back first
        total_ = source.Open(view_);
        if (account_) account_->Rows(total_);
        view_.ShowProgress(0, total_, CounterText(0, total_));
        ReadAll(source);
        PassOnHeld(Until::AllDone);
        unconfirmed.Finish();
        source.Close();
        if (account_) RecordEnding(source);
        if (state_.StopRequested) view_.ShowNotice("Processed has been stopped");
    }

    void RecordEnding(const MessageSource& source) {
        if (source.Notice()) {
            account_->End(RunAccount::Ending::ErrorNotice, *source.Notice());
        } else {
            account_->End(state_.StopRequested ? RunAccount::Ending::Stopped : RunAccount::Ending::Completed);
        }
    }

    void ReadAll(MessageSource& source) {
        for (;;) {
            std::optional<SourceMessage> read;
            try {
                read = source.Next(held_, state_.StopRequested);
            } catch (...) {
                // It ends the run once the messages read before it are done.
                held_.AddFailure(std::current_exception());
                return;
            }
            if (!read) return;
            while (!destination_.HasRoomFor(read->message.text.size()) && held_.HoldsMessage()) {
                PassOnHeld(Until::OneMessageDone);
            }
            held_.AddMessage({std::move(read->subject), read->message.mailbox, read->message.number});
            destination_.Submit(std::move(read->message));
            PassOnHeld(Until::NothingReady);
        }
    }

    enum class Until {
        NothingReady,    // up to the first message whose outcome is not known yet
        OneMessageDone,  // waiting for outcomes, until one message was counted
        AllDone,         // waiting for every outcome
    };

    // Passes the held reports on in order, as far as `until` says.
    void PassOnHeld(Until until) {
        const bool wait = until != Until::NothingReady;
        while (!held_.Empty()) {
            ReportQueue::Entry& entry = held_.Front();
            if (auto* report = std::get_if<ReportQueue::Report>(&entry)) {
                const ReportQueue::Report pass = std::move(*report);
                held_.PopFront();
                pass(view_, account_);
            } else if (auto* failure = std::get_if<std::exception_ptr>(&entry)) {
                std::rethrow_exception(*failure);
            } else {
                std::optional<Delivery> delivery = destination_.TakeCompleted(wait);
                if (!delivery) return;
                const ReportQueue::Message message = std::move(std::get<ReportQueue::Message>(entry));
                held_.PopFront();
                Count(message, *delivery);
                if (until == Until::OneMessageDone) return;
            }
        }
    }

    void Count(const ReportQueue::Message& message, const Delivery& delivery) {
        if (account_) account_->Delivered(message.mailbox, message.number, message.subject, delivery);
        switch (delivery.outcome) {
            case Delivery::Outcome::Failed:
                std::rethrow_exception(delivery.failure);
            case Delivery::Outcome::Refused:
                view_.AddErrorLine(MessageErrorLine(message.subject, message.mailbox, delivery.refusal));
                return;
            case Delivery::Outcome::Stored:
                break;
        }
        if (expected_ && delivery.digest) {
            expected_->Add(message.mailbox, {message.number, message.subject, *delivery.digest});
        }
        ++done_;
        view_.ShowProgress(done_, total_, CounterText(done_, total_));
        view_.PumpEvents();
        if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
    }

    RunView& view_;
    StoreComponents& components_;
    RunState& state_;
    Destination& destination_;
    FileSystem& files_;
    RunAccount* const account_;
    ExpectedMessages* const expected_;
    const std::chrono::milliseconds pause_;
    ReportQueue held_;
    std::int32_t done_ = 0;
    std::int32_t total_ = 0;
};

}  // namespace

void ConvertStore(const StoreLayout& store, Destination& destination, RunView& view,
                  StoreComponents& components, RunState& state, FileSystem& files,
                  const RunOptions& options) {
    if (state.Running) return;
    // An empty text would put the database at the root of the file system.
    if (store.Unnamed()) return view.ShowErrorNotice("Incredimail Message Store Dir is empty");

    RunningFlag running(state);
    state.StopRequested = false;
    state.IncDir = store.Directory();
    Run(view, components, state, destination, files, options).Execute(store);
}

}  // namespace qb
