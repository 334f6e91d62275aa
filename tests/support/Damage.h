// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/Placeholder.h"
#include "verify/Verification.h"

namespace qb::test {

// The Inbox of the damage tables: a From line to quote, LF and CR LF line
// ends, an attachment put back in, an empty message, and `last`.
inline std::vector<std::string> InboxToDamage(const std::string& last) {
    return {"Subject: one\n\nFrom the start\n>From quoted\n", "Subject: two\r\n\r\nCR LF throughout\r\n",
            "Subject: three\n\nThe body of message three, long enough to be cut in two.\n" +
                Placeholder("pic.gif") + "\nend\n",
            "", last};
}

// A problem as the damage tables name it: the mailbox, the message's number
// and what is wrong.
using NamedProblem = std::pair<std::string, std::pair<std::int32_t, MessageProblem::Kind>>;

// Every problem of a verification, mailbox by mailbox.
inline std::vector<NamedProblem> ProblemsOf(const Verification& verification) {
    std::vector<NamedProblem> problems;
    for (const MailboxVerification& mailbox : verification.mailboxes) {
        for (const MessageProblem& problem : mailbox.problems)
            problems.push_back({problem.mailbox, {problem.number, problem.kind}});
    }
    return problems;
}

// `bytes` with one bit changed two bytes into the first `in`.
inline std::string Flipped(std::string bytes, const std::string& in) {
    const std::size_t at = bytes.find(in);
    EXPECT_NE(at, std::string::npos);
    bytes[at + 2] ^= 0x01;
    return bytes;
}

}  // namespace qb::test
