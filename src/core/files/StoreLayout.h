// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb {

// Where the parts of a message store lie: the database, one mailbox file
// per mailbox and the Attachments folder, all in the store directory.
class StoreLayout {
public:
    // `directory` gets the directory separator appended when it does not end
    // in one. Its links are followed here, once for the whole run.
    explicit StoreLayout(std::string directory);

    // The store directory, ending with the separator.
    const std::string& Directory() const noexcept { return directory_; }
    // Whether the directory text was empty: its paths would begin at the
    // root of the file system, so a run refuses such a store.
    bool Unnamed() const noexcept { return unnamed_; }
    std::string DatabasePath() const;
    // The mailbox file: directory + mailbox + ".imm".
    std::string MailboxPath(std::string_view mailbox) const;
    // directory + "Attachments" + separator + name.
    std::string AttachmentPath(std::string_view name) const;
    // Whether the path, once its links are followed, names something inside
    // the store directory (also with its links followed). A store copied from
    // elsewhere may hold links that lead anywhere on the machine.
    bool Contains(const std::string& path) const;
    // Contains(path) for the AttachmentPath of a name that
    // IsSafePathComponent takes, in two looks instead of a walk of the whole
    // path: when neither the Attachments folder nor the file is a link, the
    // file lies inside.
    bool HoldsAttachment(const std::string& path) const;

private:
    bool unnamed_ = false;
    std::string directory_;
    // The directory with its links followed and the separator at its end;
    // nothing when it does not resolve.
    std::optional<std::string> resolved_;
};

}  // namespace qb
