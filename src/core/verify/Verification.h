// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

// A message of the store that the destination does not hold as it should.
struct MessageProblem {
    enum class Kind {
        Missing,     // not found at all
        Differs,     // found in its place, with other bytes
        Truncated,   // found in its place, shorter (or seen to end early)
        Duplicated,  // found intact, and more than once
    };
    Kind kind = Kind::Missing;
    std::string mailbox;
    std::int32_t number = 0;
    std::string subject;
    std::uint64_t expectedSize = 0;
    std::uint64_t foundSize = 0;  // Differs, Truncated: of what was found in its place
    std::int32_t copies = 0;      // Duplicated: how many times it was found
};

// The outcome for one mailbox.
struct MailboxVerification {
    std::string name;
    std::int32_t expected = 0;
    // Found whole, once.
    std::int32_t intact = 0;
    std::vector<MessageProblem> problems;  // in the order of the mailbox's messages
};

// The outcome for a whole destination, mailbox by mailbox in the order of the
// run.
struct Verification {
    std::vector<MailboxVerification> mailboxes;

    std::int32_t Expected() const noexcept;
    std::int32_t Intact() const noexcept;
    // Some message is missing, differs, is cut or is there twice.
    bool Damaged() const noexcept { return Intact() != Expected(); }
    // The mailbox's outcome; null when it had no message to verify.
    const MailboxVerification* Of(const std::string& mailbox) const noexcept;
};

// "missing", "differs", "truncated", "duplicated".
const char* ProblemName(MessageProblem::Kind kind);

// The line that names one problem: the mailbox, the message's number and
// subject, and what is wrong, as
//   Inbox, message 5, "Lunch?": truncated (1200 of 4096 bytes)
std::string ProblemLine(const MessageProblem& problem);

// "Verified N of M messages": M the messages to verify, N those found intact.
std::string VerifiedLine(const Verification& verification);

}  // namespace qb
