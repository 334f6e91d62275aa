// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/MessageSource.h"

#include "common/Error.h"
#include "common/ErrorText.h"
#include "files/PathNames.h"
#include "run/MessageErrorLine.h"

namespace qb {
namespace {

std::int32_t Low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

MessageSource::MessageSource(StoreComponents& store, const StoreLayout& layout, FileSystem& files,
                             MailboxGate gate)
    : store_(store), layout_(layout), files_(files), gate_(std::move(gate)) {}

MessageSource::~MessageSource() {
    if (closed_) return;
    mailboxFile_.reset();
    store_.qryCommonData.Close();
    store_.sqlIncrMDB.Release();
}

std::int32_t MessageSource::Open(RunView& view) {
    store_.sqlIncrMDB.Connect(layout_.DatabasePath());
    store_.qryCommonData.Open();
    view.ShowVersion(store_.qryCommonData.ReadText("CommonValue"));
    // Every row, for the count; of its columns only those that LookUpContainer
    // and ReadMessage read are kept.
    headers().OpenKeeping({"ContainerID", "MsgPos", "LightMsgSize", "Subject"});
    return headers().RowCount();
}

void MessageSource::Close() {
    mailboxFile_.reset();
    store_.qryCommonData.Close();
    store_.sqlIncrMDB.Disconnect();
    closed_ = true;
}

std::optional<SourceMessage> MessageSource::Next(ReportQueue& reports, const bool& stopRequested) {
    while (!ended_ && !headers().PastLast()) {
        if (stopRequested) {
            stopped_ = true;
            return std::nullopt;
        }
        LookUpContainer();
        std::optional<SourceMessage> read;
        if (mailboxName_.empty()) {
            reports.Account([](RunAccount& account) { account.RowWithoutMailbox(); });
        } else {
            reports.Account([mailbox = mailboxName_](RunAccount& account) { account.Row(mailbox); });
            if (EnterMailbox(reports) && mailboxFile_) read = ReadMessage(reports);
        }
        if (ended_) return std::nullopt;
        headers().Next();
        if (read) return read;
    }
    return std::nullopt;
}

void MessageSource::LookUpContainer() {
    const std::string containerId = headers().ReadText("ContainerID");
    if (containerId == currentContainerId_) return;
    currentContainerId_ = containerId;
    StoreQuery& containers = store_.qryContainers;
    containers.Close();
    containers.SetParamText("C_ID", containerId);
    containers.Open();
    mailboxName_ = containers.ReadText("FileName");
    containers.Close();
}

// Opens the mailbox file when the mailbox changes; false when it cannot.
// After a failure the mailbox stays current with no file open, and its later
// rows are passed over without further lines.
bool MessageSource::EnterMailbox(ReportQueue& reports) {
    if (mailboxName_ == currentMailbox_) return true;
    currentMailbox_ = mailboxName_;
    messageNumber_ = 1;
    mailboxFile_.reset();
    if (!IsSafePathComponent(currentMailbox_)) {
        SkipMailbox(
            reports,
            "Mailbox name \"" + currentMailbox_ + "\" is not a plain folder name; its messages are skipped",
            true);
        return false;
    }
    const std::string path = layout_.MailboxPath(currentMailbox_);
    if (auto failure = ErrorTextOf([&] { mailboxFile_.emplace(OpenMailboxFile(path)); })) {
        SkipMailbox(reports, *failure, false);
        return false;
    }
    reports.ShowMailbox(currentMailbox_);
    if (auto refusal = gate_ ? gate_(currentMailbox_) : std::nullopt) {
        mailboxFile_.reset();
        SkipMailbox(reports, *refusal, false);
        return false;
    }
    return true;
}

// A mailbox file that is a link leading out of the store cannot be opened:
// the store may come from anywhere, and its links with it.
InputFile MessageSource::OpenMailboxFile(const std::string& path) {
    if (files_.FileExists(path) && !layout_.Contains(path)) {
        throw Error("Unable to open file \"" + path + "\"");
    }
    return files_.OpenForReading(path);
}

void MessageSource::SkipMailbox(ReportQueue& reports, const std::string& line, bool unsafeName) {
    reports.AddErrorLine(line);
    reports.Account([mailbox = currentMailbox_, line, unsafeName](RunAccount& account) {
        account.Skipped(mailbox, line, unsafeName);
    });
}

// The current row's message; nothing when it cannot be read (an error line)
// or its position cannot be reached (the error notice, and the end).
std::optional<SourceMessage> MessageSource::ReadMessage(ReportQueue& reports) {
    const std::int32_t position = headers().ReadInteger("MsgPos");
    const std::int32_t size = headers().ReadInteger("LightMsgSize");
    std::string subject = headers().ReadText("Subject");
    reports.ShowSubject(subject);

    InputFile& file = *mailboxFile_;
    const std::int32_t positionBefore = Low32(file.Position());
    if (file.Position() != position) {
        if (const int code = file.SetPosition(position); code != 0) {
            notice_ = PositionNotice(code, positionBefore);
            reports.ShowErrorNotice(*notice_);
            ended_ = true;
            return std::nullopt;
        }
    }

    MessageBytes bytes;
    if (auto failure = ErrorTextOf([&] { bytes = ReadBytes(size); })) {
        reports.AddErrorLine(MessageErrorLine(subject, currentMailbox_, *failure));
        reports.Account([mailbox = currentMailbox_, subject, error = *failure](RunAccount& account) {
            account.UnreadableRow(mailbox, subject, error);
        });
        return std::nullopt;
    }
    reports.Account([mailbox = currentMailbox_, size = bytes.size()](RunAccount& account) {
        account.Read(mailbox, size);
    });
    return SourceMessage{{currentMailbox_, messageNumber_++, std::move(bytes)}, std::move(subject)};
}

// A size that the file cannot hold from here fails before anything is
// allocated, so that a damaged row does not ask for gigabytes. The size the
// file had when it was opened answers that, unless the file has grown since.
MessageBytes MessageSource::ReadBytes(std::int32_t size) {
    if (size < 0) throw Error("Range check error");
    InputFile& file = *mailboxFile_;
    if (size > 0 && size > file.Size() - file.Position() && size > file.CurrentSize() - file.Position()) {
        throw Error("Stream read error");
    }
    MessageBytes bytes(static_cast<std::size_t>(size));
    file.ReadExact(bytes.data(), bytes.size());
    return bytes;
}

std::string MessageSource::PositionNotice(int errorCode, std::int32_t positionBefore) const {
    const InputFile& file = *mailboxFile_;
    return "Error reading input File : " + currentMailbox_ +
           ", FileSize : " + std::to_string(file.CurrentSize()) +
           ", FilePos : " + std::to_string(file.Position()) +
           ", LastErrorcode : " + std::to_string(errorCode) +
           ", Before Read Pos : " + std::to_string(positionBefore);
}

}  // namespace qb
