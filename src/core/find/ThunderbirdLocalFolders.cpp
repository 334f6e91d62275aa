// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/ThunderbirdLocalFolders.h"

#include <algorithm>
#include <vector>

#include "common/Error.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "find/MozillaPrefs.h"

namespace qb {
namespace {

// Works out where a Thunderbird profile keeps its Local Folders and in which storage format.
// FindLocalFolders merges the two preference files into one map and hands it to LocalFoldersOf,
// which needs no disk access and does all the deciding. That function first settles on one server
// name, then reads each further setting under "mail.server.<server>.", so the choice of server
// must come before anything else. A profile without a usable account ends in an Error, not in an
// empty result.
constexpr std::string_view kServerPrefix = "mail.server.";
constexpr std::string_view kProfileDirectory = "[ProfD]";
constexpr std::string_view kMboxStore = "@mozilla.org/msgstore/berkeleystore;1";
constexpr std::string_view kMaildirStore = "@mozilla.org/msgstore/maildirstore;1";

std::string Pref(const std::map<std::string, std::string>& prefs, const std::string& name) {
    const auto found = prefs.find(name);
    return found == prefs.end() ? std::string() : found->second;
}

std::string ServerPref(const std::map<std::string, std::string>& prefs, const std::string& server,
                       const char* name) {
    return Pref(prefs, std::string(kServerPrefix) + server + "." + name);
}

// The servers ("server1", ...) of type "none", in the order of their numbers.
std::vector<std::string> LocalServers(const std::map<std::string, std::string>& prefs) {
    std::vector<std::string> servers;
    for (const auto& [name, value] : prefs) {
        constexpr std::string_view kType = ".type";
        // The length test keeps at least one character between prefix and suffix.
        // "mail.server.type" (16 characters) starts with the prefix and also ends in ".type", but
        // the two overlap; without the test the length computed for substr below would wrap
        // around.
        if (name.rfind(kServerPrefix, 0) != 0 || name.size() <= kServerPrefix.size() + kType.size()) continue;
        if (name.compare(name.size() - kType.size(), kType.size(), kType) != 0 || value != "none") continue;
        servers.push_back(
            name.substr(kServerPrefix.size(), name.size() - kServerPrefix.size() - kType.size()));
    }
    // "server10" after "server9".
    std::stable_sort(servers.begin(), servers.end(), [](const std::string& a, const std::string& b) {
        // Comparing lengths first gives numeric order without parsing: "server9" has 7 characters
        // and "server10" has 8, while plain text order would put "server10" first.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return servers;
}

std::string NoLocalFolders(const std::string& profileDirectory) {
    return "The Thunderbird profile \"" + profileDirectory +
           "\" has no Local Folders yet. Start Thunderbird with this profile and set up an email account in "
           "it "
           "(Thunderbird then makes its Local Folders), close Thunderbird, and run this again.";
}

}  // namespace

ThunderbirdLocalFolders LocalFoldersOf(const std::string& profileDirectory,
                                       const std::map<std::string, std::string>& prefs) {
    std::string server = Pref(prefs, "mail.accountmanager.localfoldersserver");
    // A named server that is of another type, or has no type at all, is passed over just like a
    // missing name.
    if (server.empty() || ServerPref(prefs, server, "type") != "none") {
        const std::vector<std::string> servers = LocalServers(prefs);
        if (servers.empty()) throw Error(NoLocalFolders(profileDirectory));
        server = servers.front();
    }
    ThunderbirdLocalFolders local;
    const std::string relative = ServerPref(prefs, server, "directory-rel");
    if (relative.rfind(kProfileDirectory, 0) == 0) {
        std::string rest = relative.substr(kProfileDirectory.size());
        for (char& c : rest) {
            if (c == '/') c = kDirectorySeparator;  // written with "/" on every system
        }
        // "[ProfD]Mail/Local Folders" becomes the profile folder, a separator, then "Mail" and
        // "Local Folders" joined by the system's separator.
        local.directory = WithTrailingSeparator(profileDirectory) + rest;
    } else {
        local.directory = ServerPref(prefs, server, "directory");
    }
    if (local.directory.empty()) throw Error(NoLocalFolders(profileDirectory));
    const std::string store = ServerPref(prefs, server, "storeContractID");
    if (store == kMaildirStore) {
        local.kind = ThunderbirdStoreKind::Maildir;
    } else if (!store.empty() && store != kMboxStore) {
        // An absent storeContractID keeps the default kind, mbox; an unknown one stops here, so
        // that nothing is written in the wrong format.
        throw Error("The Local Folders of the Thunderbird profile \"" + profileDirectory +
                    "\" keep their mail in a way this program does not know (" + store + ").");
    }
    return local;
}

ThunderbirdLocalFolders FindLocalFolders(const std::string& profileDirectory, FileSystem& files) {
    const std::string base = WithTrailingSeparator(profileDirectory);
    std::map<std::string, std::string> prefs;
    for (const char* name : {"prefs.js", "user.js"}) {
        if (!files.FileExists(base + name)) continue;
        // Assigning by key lets the file read later replace a setting, so the order of the two
        // names in the loop decides which one wins.
        for (auto& [key, value] : ReadMozillaPrefs(ReadWholeFile(base + name))) prefs[key] = std::move(value);
    }
    return LocalFoldersOf(profileDirectory, prefs);
}

}  // namespace qb
