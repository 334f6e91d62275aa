// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/MaildirFormat.h"

#include "convert/LfText.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "output/ThunderbirdMessage.h"
#include "output/WrittenFiles.h"

namespace qb {
namespace {

// Windows allows no ":" in a file name; Maildir readers there take "!".
#ifdef _WIN32
constexpr char kInfoSeparator = '!';
#else
constexpr char kInfoSeparator = ':';
#endif

}  // namespace

// The process id only tells programs apart; within one run, the mailbox folder and the message
// number do that.
MaildirFormat::MaildirFormat(FormatFiles files, MailboxStyle style)
    : files_(std::move(files)), style_(std::move(style)), processId_(std::to_string(CurrentProcessId())) {}

std::string MaildirFormat::MessageFileName(std::int32_t number, const MailboxStyle& style) {
    // Message 7 becomes "7.quillbridge" plus the separator and "2,S", or plain "7.quillbridge"
    // without flags.
    std::string name = std::to_string(number) + ".quillbridge";
    if (style.maildirFlags) name.append(1, kInfoSeparator).append("2,S");
    return name;
}

void MaildirFormat::BeginMailbox(const MailboxVisit& visit) {
    const std::string folder = files_.OutputDirectory() + visit.name;
    // Only on the first visit: when a mailbox comes back, its folder already holds messages that
    // this run has committed.
    if (files_.Exact() && !visit.again) RemoveWrittenFiles(folder, files_.Files(), false);
    // The mailbox folder comes first, because EnsureFolder makes one level only and the subfolders
    // need their parent.
    files_.EnsureFolder(folder);
    files_.EnsureFolder(folder + kDirectorySeparator + "cur");
    if (style_.maildirFlags) files_.EnsureFolder(folder + kDirectorySeparator + "new");
    files_.EnsureFolder(folder + kDirectorySeparator + "tmp");
}

void MaildirFormat::Store(const OutgoingMessage& message, StoredMessage& stored) {
    const PreparedMessage prepared = files_.Prepare(message, stored);
    const std::string folder = files_.OutputDirectory() + message.mailbox + kDirectorySeparator;
    // Unique among runs that write the same Maildir at the same time.
    const std::string temporary =
        folder + "tmp" + kDirectorySeparator + std::to_string(message.number) + ".quillbridge." + processId_;
    const std::string final = folder + "cur" + kDirectorySeparator + MessageFileName(message.number, style_);
    // In stretches, so that eight workers do not each hold a whole copy.
    constexpr std::size_t kBlock = 64 * 1024;
    std::optional<Sha256> hash;
    // Thunderbird's copy gets its digest after the write instead, so no running hash is started
    // for it.
    if (files_.TakesDigests() && !style_.thunderbirdCopy) hash.emplace();
    files_.WriteMessageFile(final, temporary, true, stored, [&](OutputFile& file) {
        if (style_.thunderbirdCopy) {
            // ThunderbirdCopy without copying the message.
            file.WriteAll(kThunderbirdReadStatus);
            // Goes out as prepared, without the LF conversion below, right behind the read status
            // that takes the place of the S flag in the file name.
            file.WriteAll(prepared.Content());
            return;
        }
        ForEachLfBlock(prepared.Content(), kBlock, [&](std::string_view block) {
            file.WriteAll(block);
            // Takes the same block the file was given, so the digest covers the LF text and not
            // the prepared content with its own line ends.
            if (hash) hash->Add(block);
        });
    });
    if (style_.thunderbirdCopy && files_.TakesDigests()) {
        // Taken from the prepared content, as the message reads back, and not from the bytes
        // written, which begin with the read status.
        stored.digest = ThunderbirdReadBackDigest(prepared.Content());
    } else if (hash) {
        stored.digest = hash->Finish();
    }
}

}  // namespace qb
