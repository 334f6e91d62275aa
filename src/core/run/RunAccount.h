// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "output/Destination.h"

namespace qb {

// What one run did with every row of the store, mailbox by mailbox, for a
// report. The run records into it on its own thread, in the order of the
// rows, whatever the number of threads that store the messages.
class RunAccount {
public:
    struct Unreadable {
        std::int32_t row = 0;  // the message's row among its mailbox's rows, from 1
        std::string subject;
        std::string error;
    };
    struct MissingAttachment {
        std::int32_t message = 0;  // the number of the message that names it
        std::string name;
    };
    struct Mailbox {
        std::string name;
        // Header rows of the store that name it: its messages in the store,
        // given before the run (Expect) or counted as the run comes to them.
        std::int32_t messages = 0;
        std::int32_t rows = 0;             // header rows that name it, that the run came to
        std::int32_t written = 0;          // messages the destination stored
        std::int64_t bytes = 0;            // of the messages read
        std::int32_t withAttachments = 0;  // messages with placeholder lines
        std::vector<Unreadable> unreadable;
        std::vector<Unreadable> refused;  // read, and refused by the destination
        std::vector<MissingAttachment> missingAttachments;
        std::string skipped;  // why its messages were passed over, if they were
    };
    enum class Ending {
        Completed,
        Stopped,
        ErrorNotice,
        Failed,
        Refused,  // the run did not begin: the store or its destination was refused
    };

    // Before the run: the store's mailboxes with their messages, in the order
    // the run will come to them, so that those it does not reach are known.
    void Expect(const std::string& mailbox, std::int32_t messages);
    // The headers query's rows.
    void Rows(std::int32_t total) { total_ = total; }
    void RowWithoutMailbox() { ++rowsWithoutMailbox_; }
    // A row whose container names `mailbox`, before anything else of it.
    void Row(const std::string& mailbox);
    // The mailbox's messages are passed over, with the error line that says why.
    void Skipped(const std::string& mailbox, const std::string& why, bool unsafeName);
    void UnreadableRow(const std::string& mailbox, const std::string& subject, const std::string& error);
    void Read(const std::string& mailbox, std::size_t bytes);
    void Delivered(const std::string& mailbox, std::int32_t number, const std::string& subject,
                   const Delivery& delivery);
    void End(Ending ending, std::string message = {});
    // After a run ended by an error: the destination holds `messages` of the
    // mailbox's messages, which may be more than the run counted (an upload
    // keeps what the server confirmed after the run stopped counting). The
    // mailbox's written count becomes the larger of the two.
    void DestinationHolds(const std::string& mailbox, std::int32_t messages);

    const std::vector<Mailbox>& Mailboxes() const noexcept { return mailboxes_; }
    const std::vector<std::string>& UnsafeNames() const noexcept { return unsafeNames_; }
    std::int32_t Total() const noexcept { return total_; }
    std::int32_t RowsWithoutMailbox() const noexcept { return rowsWithoutMailbox_; }
    // Rows the run did not come to: after a stop, the error notice or an error.
    std::int32_t RowsNotReached() const noexcept;
    // The messages of the mailboxes that the run did not come to.
    std::int32_t MessagesNotReached() const noexcept;
    std::int32_t Written() const noexcept;
    // The messages of every mailbox in the store.
    std::int32_t Messages() const noexcept;
    Ending HowItEnded() const noexcept { return ending_; }
    const std::string& EndingMessage() const noexcept { return endingMessage_; }

private:
    Mailbox& Of(const std::string& name);

    std::vector<Mailbox> mailboxes_;  // in the order the run came to them
    std::unordered_map<std::string, std::size_t> indexByName_;
    std::vector<std::string> unsafeNames_;
    std::int32_t total_ = 0;
    std::int32_t rowsWithoutMailbox_ = 0;
    Ending ending_ = Ending::Completed;
    std::string endingMessage_;
};

}  // namespace qb
