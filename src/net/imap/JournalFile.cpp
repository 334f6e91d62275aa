// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/JournalFile.h"

#include "common/Error.h"

namespace qb::imap {
namespace {

// The content up to and with its last line end: a line cut short by a
// process killed in the middle of writing it is no record.
std::size_t WholeLines(const std::string& content) {
    const std::size_t lastEnd = content.rfind('\n');
    return lastEnd == std::string::npos ? 0 : lastEnd + 1;
}

LockedFile OpenHeld(const std::string& path) {
    LockedFile::Opening how = LockedFile::Opening::Failed;
    std::optional<LockedFile> file = LockedFile::Open(path, how);
    if (how == LockedFile::Opening::InUse)
        throw Error("The journal \"" + path + "\" is in use by another run");
    if (!file) throw Error("Unable to open file \"" + path + "\"");
    return std::move(*file);
}

}  // namespace

JournalFile::JournalFile(const std::string& path, std::string& content) : file_(OpenHeld(path)) {
    content = file_.ReadAll();
    content.resize(WholeLines(content));
    if (!file_.CutTo(static_cast<std::int64_t>(content.size()))) {
        throw Error("Unable to open file \"" + path + "\"");
    }
}

void JournalFile::Append(std::string_view bytes) { file_.Append(bytes); }

void JournalFile::Sync() noexcept { file_.Sync(); }

}  // namespace qb::imap
