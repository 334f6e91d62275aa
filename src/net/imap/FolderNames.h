// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qb::imap {

// The server folders that a store's mailboxes go to: the prefix's levels
// (parted by "/") and the mailbox's name, joined by the server's delimiter,
// each level in modified UTF-7; a delimiter inside a mailbox name becomes
// "_", so that the mailbox stays one folder. Two mailboxes whose folders
// would meet on the server (one name after that, "INBOX" in any case, or
// names that differ in case alone, which some servers do not tell apart)
// get distinct folders: the later one its name with " 2" (" 3", ...), the
// first that meets none.
class FolderNames {
public:
    FolderNames(const std::string& prefix, std::optional<char> delimiter);

    // The prefix's folders from the top, as the server names them; throws
    // Error when the prefix is not UTF-8.
    std::vector<std::string> PrefixFolders() const;

    // The folder an earlier upload recorded for the mailbox: it goes there
    // again, and no other mailbox's folder meets it.
    void Keep(const std::string& mailbox, const std::string& folder);

    struct Named {
        std::string folder;
        // The mailbox whose folder its own name would have met, when it got
        // another name for that.
        std::optional<std::string> meets;
    };
    // The mailbox's folder (the same for the same mailbox every time);
    // nothing when its name is not UTF-8, which a folder name must be.
    std::optional<Named> FolderOf(const std::string& mailbox);

private:
    // The name as servers compare it: letters A to Z in one case.
    static std::string Key(const std::string& folder);
    std::optional<std::string> Joined(const std::string& mailbox, const std::string& suffix) const;

    std::vector<std::string> prefixLevels_;
    std::optional<char> delimiter_;
    std::map<std::string, Named> byMailbox_;
    std::map<std::string, std::string> mailboxByKey_;
};

}  // namespace qb::imap
