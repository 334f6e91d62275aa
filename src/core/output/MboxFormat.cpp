// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/MboxFormat.h"

#include "common/Error.h"
#include "convert/HeaderFields.h"
#include "convert/LfText.h"
#include "convert/MailDate.h"
#include "files/FileSystem.h"
#include "output/ConversionRecord.h"
#include "output/ThunderbirdMessage.h"
#include "output/WrittenFiles.h"

namespace qb {
namespace {

// The Date field's instant in UTC; the start of 1970 for a message without a
// Date that reads as one.
std::string FromLineDate(std::string_view message) {
    if (const auto field = FindHeaderField(message, "Date")) {
        if (const auto date = ParseMailDate(*field)) {
            if (auto text = AsctimeUtc(date->seconds)) return *text;
        }
    }
    return "Thu Jan  1 00:00:00 1970";
}

}  // namespace

void MboxFormat::BeginMailbox(const MailboxVisit& visit) {
    if (visit.again) return OpenFileOf(visit.name, true);
    // Its file is made with its first message; an earlier run's goes now,
    // so that a mailbox none of whose messages is written keeps none of it.
    if (files_.Exact())
        RemoveWrittenEntry(files_.OutputDirectory(),
                           {WrittenEntry::Kind::File, MboxFileName(visit.name, style_), visit.name},
                           files_.Files());
}

std::string MboxFormat::MboxFileName(const std::string& mailbox, const MailboxStyle& style) {
    return mailbox + style.mboxSuffix;
}

void MboxFormat::OpenFileOf(const std::string& mailbox, bool append) {
    Finish();
    const std::string path = files_.OutputDirectory() + MboxFileName(mailbox, style_);
    FileSystem& files = files_.Files();
    file_ = append ? files.OpenForAppending(path) : files.Create(path);
    fileMailbox_ = mailbox;
}

void MboxFormat::Store(const OutgoingMessage& message, StoredMessage& stored) {
    const PreparedMessage prepared = files_.Prepare(message, stored);
    const std::string date = FromLineDate(prepared.Content());
    if (style_.thunderbirdCopy) {
        stored.pending = MboxEntry(prepared.Content(), date, MboxLineEnds::CrLf, kThunderbirdReadStatus);
        // The entry gives the prepared lines back as they are, CR LF and all.
        if (files_.TakesDigests()) stored.digest = ThunderbirdReadBackDigest(prepared.Content());
        return;
    }
    std::optional<Sha256> hash;
    if (files_.TakesDigests()) hash.emplace();
    stored.pending = MboxEntry(prepared.Content(), date, MboxLineEnds::Lf, {}, hash ? &*hash : nullptr);
    if (hash) stored.digest = hash->Finish();
}

void MboxFormat::Commit(StoredMessage& stored) {
    if (!file_ || stored.mailbox != fileMailbox_) OpenFileOf(stored.mailbox, false);
    const std::int64_t end = file_->Size();
    try {
        file_->WriteAll(stored.pending);
    } catch (...) {
        file_->CutTo(end);
        throw;
    }
    std::string().swap(stored.pending);  // appended: it holds no more memory
}

void MboxFormat::Finish() {
    if (!file_) return;
    OutputFile closing = std::move(*file_);
    file_.reset();
    closing.Close();
}

}  // namespace qb
