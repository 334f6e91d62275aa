// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// A profile that Thunderbird's profiles.ini names.
struct ThunderbirdProfile {
    std::string name;        // its Name=
    std::string directory;   // the profile folder, a full path
    bool isDefault = false;  // the one Thunderbird opens when it starts
};

// The profiles of one profiles.ini, in the order of its sections, whose
// relative Path= lie in `iniDirectory`. The default is the one that the
// first [Install...] section's Default= names (the profile of that
// installation of Thunderbird, often not the one marked Default=1), else the
// [Profile...] with Default=1, else the only profile; none when there are
// several and nothing tells.
std::vector<ThunderbirdProfile> ReadProfilesIni(std::string_view text, const std::string& iniDirectory);

// An environment variable's value; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
EnvironmentLookup SystemEnvironment();

// The folders where Thunderbird may keep its profiles.ini, those of the
// system the program runs on: on Linux ~/.thunderbird and the places of the
// Snap and the Flatpak packages, on macOS ~/Library/Thunderbird, on Windows
// %APPDATA%\Thunderbird. None when the variables they are made of are unset.
std::vector<std::string> ThunderbirdProfileFolders(const EnvironmentLookup& environment);

// What a search for the user's profiles found.
struct ThunderbirdProfiles {
    std::vector<std::string> searched;  // the folders looked in, whether or not they exist
    std::vector<ThunderbirdProfile> profiles;
    // The profile to write into: the default of the only folder that holds
    // profiles; nothing when no profile was found, or when several folders
    // hold profiles (Thunderbird installed in two ways), where only the user
    // can tell which one is in use.
    std::optional<ThunderbirdProfile> chosen;
};

// Reads the profiles.ini of each of `folders` that has one. Never writes.
ThunderbirdProfiles FindThunderbirdProfiles(const std::vector<std::string>& folders);

}  // namespace qb
