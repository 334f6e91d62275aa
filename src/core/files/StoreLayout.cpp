// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/StoreLayout.h"

#include "files/FileLayer.h"
#include "files/PathNames.h"

namespace qb {

// Builds the store's paths by joining text, and judges whether a path lies inside by comparing
// forms with their links followed. The members start in declaration order: unnamed_ reads the text
// before directory_ moves it away, and resolved_ needs directory_ finished.
StoreLayout::StoreLayout(std::string directory)
    : unnamed_(directory.empty()),
      directory_(WithTrailingSeparator(std::move(directory))),
      resolved_(ResolvedPath(directory_)) {
    if (resolved_) *resolved_ = WithTrailingSeparator(std::move(*resolved_));
}

std::string StoreLayout::DatabasePath() const { return directory_ + "Containers.db"; }

std::string StoreLayout::MailboxPath(std::string_view mailbox) const {
    return directory_ + std::string(mailbox) + ".imm";
}

std::string StoreLayout::AttachmentPath(std::string_view name) const {
    return directory_ + "Attachments" + kDirectorySeparator + std::string(name);
}

bool StoreLayout::Contains(const std::string& path) const {
    const std::optional<std::string> target = ResolvedPath(path);
    if (!target || !resolved_) return false;
    // The separator ending resolved_ keeps /a/store2/x out of /a/store/, and the size test keeps
    // out the directory itself.
    return target->size() > resolved_->size() && target->compare(0, resolved_->size(), *resolved_) == 0;
}

bool StoreLayout::HoldsAttachment(const std::string& path) const {
    // The name holds no separator, so the last one ends the folder.
    const std::string folder = path.substr(0, path.rfind(kDirectorySeparator));
    // A link or a missing file falls through to the full walk.
    if (resolved_ && ExistsNotAsLink(folder) && ExistsNotAsLink(path)) return true;
    return Contains(path);
}

}  // namespace qb
