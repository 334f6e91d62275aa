// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/FolderNames.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "imap/ModifiedUtf7.h"

namespace qb::imap {
namespace {

// Gives each mailbox a server folder name that no other mailbox here holds, encoding level by
// level and then joining. Two maps carry the state and are written together: mailbox to folder,
// and case-folded folder to mailbox, which is how a clash is noticed. The first entry for a
// mailbox or folder stands, so Keep has to run before FolderOf for a recorded folder to count.
// Empty prefix levels are dropped: "/a//b/" gives "a" and "b".
std::vector<std::string> Levels(const std::string& prefix) {
    std::vector<std::string> levels;
    std::size_t at = 0;
    while (at <= prefix.size()) {
        const std::size_t slash = std::min(prefix.find('/', at), prefix.size());
        if (slash > at) levels.push_back(prefix.substr(at, slash - at));
        at = slash + 1;
    }
    return levels;
}

}  // namespace

FolderNames::FolderNames(const std::string& prefix, std::optional<char> delimiter)
    : prefixLevels_(Levels(prefix)), delimiter_(delimiter) {}

std::vector<std::string> FolderNames::PrefixFolders() const {
    std::vector<std::string> folders;
    std::string made;
    for (const std::string& level : prefixLevels_) {
        const std::optional<std::string> encoded = EncodeMailboxName(level);
        if (!encoded) throw Error("The folder prefix is not UTF-8");
        // Each entry extends the one before, so parents precede children: "a/b" with delimiter "."
        // gives "a", then "a.b".
        made += (made.empty() ? "" : std::string(1, delimiter_.value_or('_'))) + *encoded;
        folders.push_back(made);
    }
    return folders;
}

std::string FolderNames::Key(const std::string& folder) { return UpperAscii(folder); }

std::optional<std::string> FolderNames::Joined(const std::string& mailbox, const std::string& suffix) const {
    std::vector<std::string> levels = prefixLevels_;
    std::string name = mailbox;
    // Done before encoding and on the mailbox name alone. With delimiter "/", "a/b" becomes "a_b"
    // and may then meet a real "a_b", which FolderOf parts.
    if (delimiter_) std::replace(name.begin(), name.end(), *delimiter_, '_');
    levels.push_back(name + suffix);
    std::string joined;
    for (const std::string& level : levels) {
        const std::optional<std::string> encoded = EncodeMailboxName(level);
        if (!encoded) return std::nullopt;
        if (!joined.empty()) joined += delimiter_.value_or('_');
        joined += *encoded;
    }
    return joined;
}

void FolderNames::Keep(const std::string& mailbox, const std::string& folder) {
    // A record that clashes is dropped silently; FolderOf then derives a name if the mailbox has
    // none.
    if (mailboxByKey_.count(Key(folder)) > 0 || byMailbox_.count(mailbox) > 0) return;
    byMailbox_[mailbox] = {folder, std::nullopt};
    mailboxByKey_[Key(folder)] = mailbox;
}

std::optional<FolderNames::Named> FolderNames::FolderOf(const std::string& mailbox) {
    if (const auto known = byMailbox_.find(mailbox); known != byMailbox_.end()) return known->second;
    const std::optional<std::string> own = Joined(mailbox, "");
    if (!own) return std::nullopt;
    Named named{*own, std::nullopt};
    // Modified UTF-7 writes the letters A to Z as they are, so that folding
    // their case in the encoded name folds it in the name (and in the base64
    // of other characters too, which at worst gives a mailbox a distinct
    // folder it did not need).
    for (int number = 2; mailboxByKey_.count(Key(named.folder)) > 0; ++number) {
        // Set on the first clash only, so later numbers don't overwrite it.
        if (!named.meets) named.meets = mailboxByKey_.at(Key(named.folder));
        // Dereferenced unchecked: relies on a name that encoded once encoding again with an ASCII
        // suffix.
        named.folder = *Joined(mailbox, " " + std::to_string(number));
    }
    byMailbox_[mailbox] = named;
    mailboxByKey_[Key(named.folder)] = mailbox;
    return named;
}

}  // namespace qb::imap
