// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace qb {

// Where the parts of a message store lie: the database, one mailbox file
// per mailbox and the Attachments folder, all in the store directory.
class StoreLayout {
public:
    // `directory` gets the directory separator appended when it does not end
    // in one.
    explicit StoreLayout(std::string directory);

    // The store directory, ending with the separator.
    const std::string& Directory() const noexcept { return directory_; }
    std::string DatabasePath() const;
    // The mailbox file: directory + mailbox + ".imm".
    std::string MailboxPath(std::string_view mailbox) const;
    // directory + "Attachments" + separator + name.
    std::string AttachmentPath(std::string_view name) const;

private:
    std::string directory_;
};

}  // namespace qb
