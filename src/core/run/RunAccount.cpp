// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/RunAccount.h"

#include <algorithm>
#include <numeric>

namespace qb {

// Tallies a run per mailbox and sums the tallies on request. The recorders that take a mailbox
// name go through Of, which adds a mailbox at its first mention; the index stored is the size
// before the push, hence the new element's position. Indexes stay right when the vector grows, but
// a returned reference holds only until the next mailbox is added. Row must come before
// UnreadableRow and Delivered for the same row, because they take the current row count as the
// row's number.
RunAccount::Mailbox& RunAccount::Of(const std::string& name) {
    // A mailbox name that comes back is the same mailbox: the numbering of
    // its files starts again, but its rows count together.
    const auto [found, added] = indexByName_.try_emplace(name, mailboxes_.size());
    if (added) {
        Mailbox created;
        created.name = name;
        mailboxes_.push_back(std::move(created));
    }
    return mailboxes_[found->second];
}

void RunAccount::Expect(const std::string& mailbox, std::int32_t messages) {
    // Replaces the count instead of adding to it, so a second call for the same name overrides the
    // first.
    Of(mailbox).messages = messages;
}

void RunAccount::Row(const std::string& mailbox) {
    Mailbox& account = Of(mailbox);
    ++account.rows;
    // Raises the expected count when more rows come than were announced: with 5 expected, the
    // sixth row makes it 6.
    account.messages = std::max(account.messages, account.rows);
}

void RunAccount::Skipped(const std::string& mailbox, const std::string& why, bool unsafeName) {
    Of(mailbox).skipped = why;
    // The search keeps each unsafe name in the list once, however often its mailbox is skipped.
    if (unsafeName && std::find(unsafeNames_.begin(), unsafeNames_.end(), mailbox) == unsafeNames_.end()) {
        unsafeNames_.push_back(mailbox);
    }
}

void RunAccount::UnreadableRow(const std::string& mailbox, const std::string& subject,
                               const std::string& error) {
    Mailbox& account = Of(mailbox);
    // Row has counted this row already, so the third row is recorded as 3.
    account.unreadable.push_back({account.rows, subject, error});
}

void RunAccount::Read(const std::string& mailbox, std::size_t bytes) {
    Of(mailbox).bytes += static_cast<std::int64_t>(bytes);
}

void RunAccount::Delivered(const std::string& mailbox, std::int32_t number, const std::string& subject,
                           const Delivery& delivery) {
    Mailbox& account = Of(mailbox);
    if (delivery.placeholderLines > 0) ++account.withAttachments;
    for (const std::string& name : delivery.missingAttachments)
        account.missingAttachments.push_back({number, name});
    switch (delivery.outcome) {
        case Delivery::Outcome::Stored:
            ++account.written;
            break;
        case Delivery::Outcome::Refused:
            account.refused.push_back({account.rows, subject, delivery.refusal});
            break;
        // A failed delivery counts as neither written nor refused, though its attachments were
        // recorded above.
        case Delivery::Outcome::Failed:
            break;
    }
}

void RunAccount::DestinationHolds(const std::string& mailbox, std::int32_t messages) {
    Mailbox& account = Of(mailbox);
    // With 7 counted, 9 held gives 9, while 5 held leaves 7.
    account.written = std::max(account.written, messages);
}

void RunAccount::End(Ending ending, std::string message) {
    ending_ = ending;
    endingMessage_ = std::move(message);
}

std::int32_t RunAccount::RowsNotReached() const noexcept {
    // The sum starts from the rows without a mailbox, as the run came to those too: of 100 rows, 2
    // without and 60 with a mailbox leave 38.
    const std::int32_t reached =
        std::accumulate(mailboxes_.begin(), mailboxes_.end(), rowsWithoutMailbox_,
                        [](std::int32_t sum, const Mailbox& mailbox) { return sum + mailbox.rows; });
    return std::max(0, total_ - reached);
}

std::int32_t RunAccount::MessagesNotReached() const noexcept {
    return std::accumulate(mailboxes_.begin(), mailboxes_.end(), 0,
                           [](std::int32_t sum, const Mailbox& mailbox) {
                               // Limited per mailbox, so that one with more rows than messages
                               // cannot hide what another still lacks.
                               return sum + std::max(0, mailbox.messages - mailbox.rows);
                           });
}

std::int32_t RunAccount::Messages() const noexcept {
    return std::accumulate(mailboxes_.begin(), mailboxes_.end(), 0,
                           [](std::int32_t sum, const Mailbox& mailbox) { return sum + mailbox.messages; });
}

std::int32_t RunAccount::Written() const noexcept {
    return std::accumulate(mailboxes_.begin(), mailboxes_.end(), 0,
                           [](std::int32_t sum, const Mailbox& mailbox) { return sum + mailbox.written; });
}

}  // namespace qb
