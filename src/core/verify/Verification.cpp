// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/Verification.h"

#include <numeric>

namespace qb {

// Adds up the counts of the mailboxes and puts the outcome into words. The two totals feed
// Damaged() and VerifiedLine, while ProblemLine builds on ProblemName and adds the figures that
// suit the kind of problem.
std::int32_t Verification::Expected() const noexcept {
    return std::accumulate(
        mailboxes.begin(), mailboxes.end(), 0,
        [](std::int32_t sum, const MailboxVerification& mailbox) { return sum + mailbox.expected; });
}

// A message found more than once is counted in Expected() but not here, so duplicates alone make
// Damaged() true.
std::int32_t Verification::Intact() const noexcept {
    return std::accumulate(
        mailboxes.begin(), mailboxes.end(), 0,
        [](std::int32_t sum, const MailboxVerification& mailbox) { return sum + mailbox.intact; });
}

// The pointer goes into mailboxes and holds only until that vector changes; of equal names the
// first is returned.
const MailboxVerification* Verification::Of(const std::string& mailbox) const noexcept {
    for (const MailboxVerification& outcome : mailboxes) {
        if (outcome.name == mailbox) return &outcome;
    }
    return nullptr;
}

const char* ProblemName(MessageProblem::Kind kind) {
    switch (kind) {
        case MessageProblem::Kind::Missing:
            return "missing";
        case MessageProblem::Kind::Differs:
            return "differs";
        case MessageProblem::Kind::Truncated:
            return "truncated";
        case MessageProblem::Kind::Duplicated:
            return "duplicated";
    }
    // Reached only by a value that is none of the enumerators.
    return "missing";
}

std::string ProblemLine(const MessageProblem& problem) {
    std::string line = problem.mailbox + ", message " + std::to_string(problem.number) + ", \"" +
                       problem.subject + "\": " + ProblemName(problem.kind);
    // Only two kinds add figures: with copies 2 the line ends in "duplicated (2 copies)", while a
    // Differs line ends at its name.
    switch (problem.kind) {
        case MessageProblem::Kind::Truncated:
            line += " (" + std::to_string(problem.foundSize) + " of " + std::to_string(problem.expectedSize) +
                    " bytes)";
            break;
        case MessageProblem::Kind::Duplicated:
            line += " (" + std::to_string(problem.copies) + " copies)";
            break;
        case MessageProblem::Kind::Missing:
        case MessageProblem::Kind::Differs:
            break;
    }
    return line;
}

std::string VerifiedLine(const Verification& verification) {
    return "Verified " + std::to_string(verification.Intact()) + " of " +
           std::to_string(verification.Expected()) + " messages";
}

}  // namespace qb
