// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/StoreLayout.h"

#include "files/PathNames.h"

namespace qb {

StoreLayout::StoreLayout(std::string directory) : directory_(WithTrailingSeparator(std::move(directory))) {}

std::string StoreLayout::DatabasePath() const { return directory_ + "Containers.db"; }

std::string StoreLayout::MailboxPath(std::string_view mailbox) const {
    return directory_ + std::string(mailbox) + ".imm";
}

std::string StoreLayout::AttachmentPath(std::string_view name) const {
    return directory_ + "Attachments" + kDirectorySeparator + std::string(name);
}

}  // namespace qb
