// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/MaildirFormat.h"

#include "convert/LfText.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"

namespace qb {
namespace {

// Windows allows no ":" in a file name; Maildir readers there take "!".
#ifdef _WIN32
constexpr char kInfoSeparator = '!';
#else
constexpr char kInfoSeparator = ':';
#endif

}  // namespace

MaildirFormat::MaildirFormat(FormatFiles files)
    : files_(std::move(files)), processId_(std::to_string(CurrentProcessId())) {}

std::string MaildirFormat::MessageFileName(std::int32_t number) {
    return std::to_string(number) + ".quillbridge" + kInfoSeparator + "2,S";
}

void MaildirFormat::BeginMailbox(const MailboxVisit& visit) {
    const std::string folder = files_.OutputDirectory() + visit.name;
    files_.EnsureFolder(folder);
    for (const char* part : {"cur", "new", "tmp"}) files_.EnsureFolder(folder + kDirectorySeparator + part);
}

void MaildirFormat::Store(const OutgoingMessage& message, StoredMessage& stored) {
    const PreparedMessage prepared = files_.Prepare(message, stored);
    const std::string folder = files_.OutputDirectory() + message.mailbox + kDirectorySeparator;
    // Unique among runs that write the same Maildir at the same time.
    const std::string temporary =
        folder + "tmp" + kDirectorySeparator + std::to_string(message.number) + ".quillbridge." + processId_;
    const std::string final = folder + "cur" + kDirectorySeparator + MessageFileName(message.number);
    // In stretches, so that eight workers do not each hold a whole copy.
    constexpr std::size_t kBlock = 64 * 1024;
    files_.Files().WriteWhole(temporary, final, [&](OutputFile& file) {
        ForEachLfBlock(prepared.Content(), kBlock, [&](std::string_view block) { file.WriteAll(block); });
    });
    stored.path = final;
}

}  // namespace qb
