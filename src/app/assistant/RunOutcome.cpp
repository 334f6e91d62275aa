// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/RunOutcome.h"

namespace qb {
namespace {

// Turns the report of a run into the sentences of the last step. OutcomeOf tests the endings in
// the order failed, stopped, done, and builds its text from the small helpers for counts and
// places. It looks at the first run of the report alone. The failed and stopped branches return
// early, so the words about mail left out and about verification belong to a finished run.
std::string Messages(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " message" : " messages");
}

std::string Place(const DestinationChoice& choice) {
    switch (choice.kind) {
        case DestinationKind::Thunderbird:
            return "into Thunderbird";
        case DestinationKind::Gmail:
            return "into the Gmail account " + choice.user;
        case DestinationKind::OtherImap:
            return "into the account " + choice.user + " on " + choice.server;
        case DestinationKind::AppleMail:
            return "as mbox files into " + choice.folder;
        case DestinationKind::Folder:
            // Folder shares the return after the switch, so a kind the switch does not name would
            // be worded by its folder too.
            break;
    }
    return "into " + choice.folder;
}

std::int64_t Unreadable(const RunAccount& account) {
    std::int64_t count = 0;
    // Both lists count as mail left out: 2 unreadable and 1 refused in one mailbox make 3.
    for (const RunAccount::Mailbox& mailbox : account.Mailboxes())
        count += static_cast<std::int64_t>(mailbox.unreadable.size() + mailbox.refused.size());
    return count;
}

}  // namespace

RunOutcome OutcomeOf(const RunReport& report, const std::vector<std::string>& failures,
                     const DestinationChoice& choice, std::int32_t storeMessages) {
    RunOutcome outcome;
    const StoreRun* run = report.runs.empty() ? nullptr : &report.runs.front();
    const std::int32_t written = run ? run->account.Written() : 0;
    // With no run, or a run whose total is still 0, the store's own count stands in, so the
    // sentence can read "0 of 1200 messages".
    const std::int32_t total = run && run->account.Total() > 0 ? run->account.Total() : storeMessages;
    // A report without a run counts as stopped. The stopped branch returns, so the code after it
    // can use run without testing for null.
    const RunAccount::Ending ending = run ? run->account.HowItEnded() : RunAccount::Ending::Stopped;

    std::string failureText;
    // An error the view received goes before the account's own ending message; of several, the
    // first is explained.
    if (!failures.empty()) {
        failureText = failures.front();
    } else if (ending == RunAccount::Ending::Failed || ending == RunAccount::Ending::ErrorNotice) {
        failureText = run->account.EndingMessage();
    }
    const std::string counted = std::to_string(written) + " of " + Messages(total);
    // One entry in failures is enough to make the run a failed one, whatever ending the account
    // holds.
    if (!failures.empty() || ending == RunAccount::Ending::Failed ||
        ending == RunAccount::Ending::ErrorNotice) {
        outcome.ending = RunOutcome::Ending::Failed;
        outcome.heading = "Something went wrong";
        // The verb follows the total, not the number written: "1 of 1 message was", but "1 of 3
        // messages were".
        outcome.result = counted + (total == 1 ? " was" : " were") + " written " + Place(choice) +
                         " before the run ended.";
        outcome.failure = PlainFailureOf(failureText, choice.kind);
        return outcome;
    }
    if (ending == RunAccount::Ending::Stopped) {
        outcome.ending = RunOutcome::Ending::Stopped;
        outcome.heading = "Stopped";
        outcome.result = "Stopped: " + counted + (total == 1 ? " was" : " were") + " written " +
                         Place(choice) +
                         ". To move the rest, start the assistant again and make the same choices.";
        return outcome;
    }
    outcome.heading = "Done";
    outcome.result = counted + (total == 1 ? " was" : " were") + " written " + Place(choice) + ".";
    if (const std::int64_t unreadable = Unreadable(run->account); unreadable > 0) {
        outcome.result += " " + Messages(unreadable) + (unreadable == 1 ? " was" : " were") +
                          " left out: see the Unreadable column, and the report (Save report...) for why.";
    }
    // A verification without damage, one with damage, and one asked for but not made each add
    // their own sentence; when none was asked for or made, nothing is added.
    if (const auto& verification = run->verification; verification && !verification->Damaged()) {
        outcome.result += " " + std::to_string(verification->Intact()) + " of " +
                          std::to_string(verification->Expected()) +
                          " verified: read back from the destination, each is exactly what the store holds.";
    } else if (verification) {
        outcome.result += " Only " + std::to_string(verification->Intact()) + " of " +
                          std::to_string(verification->Expected()) +
                          " were found intact when read back from the destination: see the report (Save "
                          "report...) for those missing or damaged.";
    } else if (choice.verify) {
        outcome.result += " They were not verified: this version of Quillbridge cannot read them back yet.";
    }
    if (choice.kind == DestinationKind::Thunderbird)
        outcome.hint = "Start Thunderbird and look under Local Folders > IncrediMail.";
    return outcome;
}

}  // namespace qb
