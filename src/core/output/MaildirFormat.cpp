// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/MaildirFormat.h"

#include "common/Error.h"
#include "convert/LfText.h"
#include "convert/PreparedMessage.h"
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

MaildirFormat::MaildirFormat(std::string outputDirectory, StoreLayout store, FileSystem& files)
    : outputDirectory_(std::move(outputDirectory)), store_(std::move(store)), files_(files) {}

std::string MaildirFormat::MessageFileName(std::int32_t number) {
    return std::to_string(number) + ".quillbridge" + kInfoSeparator + "2,S";
}

void MaildirFormat::EnsureFolder(const std::string& folder) const {
    if (!files_.DirectoryExists(folder)) files_.CreateDirectoryLevel(folder);
}

void MaildirFormat::BeginMailbox(const std::string& mailbox) {
    const std::string folder = outputDirectory_ + mailbox;
    EnsureFolder(folder);
    for (const char* part : {"cur", "new", "tmp"}) EnsureFolder(folder + kDirectorySeparator + part);
}

void MaildirFormat::Store(const OutgoingMessage& message, StoredMessage& stored) {
    const PreparedMessage prepared(message.text.view(), store_, files_);
    stored.missingAttachments = prepared.MissingAttachments();
    stored.placeholderLines = prepared.PlaceholderLines();
    const std::string folder = outputDirectory_ + message.mailbox + kDirectorySeparator;
    const std::string number = std::to_string(message.number);
    // Unique among runs that write the same Maildir at the same time.
    const std::string temporary =
        folder + "tmp" + kDirectorySeparator + number + ".quillbridge." + std::to_string(CurrentProcessId());
    const std::string final = folder + "cur" + kDirectorySeparator + MessageFileName(message.number);

    std::optional<OutputFile> file = files_.CreateForWriting(temporary);
    if (!file) throw Error("Unable to create file \"" + temporary + "\"");
    try {
        file->WriteAll(WithLfLineEnds(prepared.Content()));
        file->Close();
    } catch (...) {
        file.reset();
        files_.Remove(temporary);
        throw;
    }
    if (!files_.Rename(temporary, final)) {
        files_.Remove(temporary);
        throw Error("Unable to create file \"" + final + "\"");
    }
    stored.path = final;
}

void MaildirFormat::Undo(const StoredMessage& stored) noexcept {
    if (!stored.path.empty()) files_.Remove(stored.path);
}

}  // namespace qb
