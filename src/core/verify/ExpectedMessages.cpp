// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/ExpectedMessages.h"

namespace qb {

// Groups messages by mailbox name in first-seen order. The map holds indexes into the vector,
// which stay valid as it grows. Names A, B, A give indexes 0, 1 and 0 again.
void ExpectedMessages::Add(const std::string& mailbox, ExpectedMessage message) {
    const auto [found, added] = indexByName_.try_emplace(mailbox, mailboxes_.size());
    if (added) mailboxes_.push_back({mailbox, {}});
    mailboxes_[found->second].messages.push_back(std::move(message));
    ++count_;
}

std::vector<std::string> ExpectedMessages::MailboxNames() const {
    std::vector<std::string> names;
    names.reserve(mailboxes_.size());
    for (const Mailbox& mailbox : mailboxes_) names.push_back(mailbox.name);
    return names;
}

}  // namespace qb
