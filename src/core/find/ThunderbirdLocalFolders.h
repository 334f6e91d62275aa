// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>

namespace qb {

class FileSystem;

// How a Thunderbird account keeps its folders on disk.
enum class ThunderbirdStoreKind {
    Mbox,     // one mbox file per folder, subfolders in "<folder>.sbd"
    Maildir,  // one folder with cur/ and tmp/ per folder, subfolders in "<folder>.sbd"
};

// The Local Folders account of a profile: where its folders lie and how.
struct ThunderbirdLocalFolders {
    std::string directory;  // a full path, as Thunderbird resolves it
    ThunderbirdStoreKind kind = ThunderbirdStoreKind::Mbox;
};

// The Local Folders of a profile, from its preferences (prefs.js, then
// user.js, whose settings win, as Thunderbird reads them): the server that
// mail.accountmanager.localfoldersserver names when its type is "none", else
// the first server of type "none"; its directory-rel under the profile folder
// when it begins with "[ProfD]", else its directory; mbox unless its
// storeContractID names the maildir store. Throws Error, in words the user
// can act on, when the profile has no such account yet (Thunderbird makes
// Local Folders with the first account) or names a store this program does
// not know.
ThunderbirdLocalFolders LocalFoldersOf(const std::string& profileDirectory,
                                       const std::map<std::string, std::string>& prefs);

// The same, reading the profile's prefs.js and user.js.
ThunderbirdLocalFolders FindLocalFolders(const std::string& profileDirectory, FileSystem& files);

}  // namespace qb
