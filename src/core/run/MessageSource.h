// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "output/OutgoingMessage.h"
#include "run/ReportQueue.h"
#include "run/RunView.h"
#include "store/StoreComponents.h"

namespace qb {

// A message as the source read it, with the subject of its row.
struct SourceMessage {
    OutgoingMessage message;
    std::string subject;
};

// The store half of a run: walks the rows of the headers query in their
// order, finds each row's mailbox file and cuts the message out of it. It
// reports what it meets (the mailbox, the subject, the error lines, the
// error notice, and each row for the run's account) into the run's held
// reports, and keeps at most one mailbox file open. Releases the file, the version query and the
// connection however it ends.
class MessageSource {
public:
    // Asked when a mailbox's file has been opened, before its first message:
    // nothing when its messages may be read, else the text of one error line,
    // and the mailbox's rows are passed over.
    using MailboxGate = std::function<std::optional<std::string>(const std::string& mailbox)>;

    // `layout` and `files` must outlive the source.
    MessageSource(StoreComponents& store, const StoreLayout& layout, FileSystem& files, MailboxGate gate);
    ~MessageSource();
    MessageSource(const MessageSource&) = delete;
    MessageSource& operator=(const MessageSource&) = delete;

    // Connects, opens the version query (ShowVersion) and the headers query;
    // the number of header rows. Throws the store layer's Error.
    std::int32_t Open(RunView& view);

    // Reads on from the current row until a message has been read. Nothing
    // when the rows ran out, when `stopRequested` is seen before a row, or
    // when a message's position could not be reached (the error notice has
    // been reported, and the source reads no further). Throws the store
    // layer's Error.
    std::optional<SourceMessage> Next(ReportQueue& reports, const bool& stopRequested);
    // The error notice after which the source read no further, if any.
    const std::optional<std::string>& Notice() const noexcept { return notice_; }

    // Closes the mailbox file, the version query and the connection. Throws
    // the store layer's Error; when it is not called, the destructor releases
    // everything, ignoring failures.
    void Close();

private:
    StoreQuery& headers() { return store_.qryHeaders; }
    void LookUpContainer();
    bool EnterMailbox(ReportQueue& reports);
    InputFile OpenMailboxFile(const std::string& path);
    void SkipMailbox(ReportQueue& reports, const std::string& line, bool unsafeName);
    std::optional<SourceMessage> ReadMessage(ReportQueue& reports);
    MessageBytes ReadBytes(std::int32_t size);
    std::string PositionNotice(int errorCode, std::int32_t positionBefore) const;

    StoreComponents& store_;
    const StoreLayout& layout_;
    FileSystem& files_;
    const MailboxGate gate_;
    bool ended_ = false;
    std::optional<std::string> notice_;
    bool closed_ = false;

    std::string currentContainerId_;
    std::string mailboxName_;
    std::string currentMailbox_;
    std::optional<InputFile> mailboxFile_;
    std::int32_t messageNumber_ = 1;
};

}  // namespace qb
