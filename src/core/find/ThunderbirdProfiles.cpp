// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/ThunderbirdProfiles.h"

#include <map>

#include "common/Error.h"
#include "files/FileLayer.h"
#include "files/PathNames.h"

namespace qb {
namespace {

// Finds Thunderbird's profiles and picks the one to use. ThunderbirdProfileFolders lists candidate
// folders from the environment, FindThunderbirdProfiles reads the profiles.ini in each, and
// ReadProfilesIni turns its text into profiles by way of the sections from ReadIni. The default is
// settled in two stages: first within one file, then across folders, where it survives only if a
// single folder had profiles. The environment is passed in as a function, so the folder list can
// be computed from values other than the real ones.
struct IniSection {
    std::string name;
    std::map<std::string, std::string> keys;
};

std::string_view Trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r");
    // Text made only of blanks has no first non-blank character and gives an empty view; past this
    // check the search from the end must succeed.
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Sections in file order; keys before the first section are dropped, as
// Mozilla's own reader does.
std::vector<IniSection> ReadIni(std::string_view text) {
    std::vector<IniSection> sections;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // A last line without a newline needs its own case: npos + 1 wraps to 0, which would
        // remove nothing and leave the loop running forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
        } else if (const std::size_t equals = line.find('=');
                   equals != std::string_view::npos && !sections.empty()) {
            // The split is at the first "=", so "Path=a=b" gives the value "a=b". A key repeated
            // within a section keeps its last value.
            sections.back().keys[std::string(Trimmed(line.substr(0, equals)))] =
                std::string(Trimmed(line.substr(equals + 1)));
        }
    }
    return sections;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Value(const IniSection& section, const std::string& key) {
    const auto found = section.keys.find(key);
    return found == section.keys.end() ? std::string() : found->second;
}

// profiles.ini writes a relative path with "/" on every system.
std::string ProfileDirectory(const std::string& path, bool relative, const std::string& iniDirectory) {
    if (!relative) return path;
    std::string native = path;
    for (char& c : native) {
        if (c == '/') c = kDirectorySeparator;
    }
    return WithTrailingSeparator(iniDirectory) + native;
}

}  // namespace

std::vector<ThunderbirdProfile> ReadProfilesIni(std::string_view text, const std::string& iniDirectory) {
    const std::vector<IniSection> sections = ReadIni(text);
    std::vector<ThunderbirdProfile> profiles;
    std::vector<std::string> paths;  // Path= as written, which [Install...] names
    std::optional<std::size_t> markedDefault;
    for (const IniSection& section : sections) {
        if (!StartsWith(section.name, "Profile")) continue;
        const std::string path = Value(section, "Path");
        if (path.empty()) continue;
        // Taken before the push_back, profiles.size() is the index this profile is about to get.
        // Sections without a Path were skipped above, so profiles and paths stay in step, index
        // for index. The first section marked as default wins.
        if (Value(section, "Default") == "1" && !markedDefault) markedDefault = profiles.size();
        profiles.push_back({Value(section, "Name"),
                            ProfileDirectory(path, Value(section, "IsRelative") == "1", iniDirectory)});
        paths.push_back(path);
    }
    std::optional<std::size_t> chosen;
    for (const IniSection& section : sections) {
        // An install section whose Default matches no profile leaves chosen unset, and the next
        // one gets its turn. A section without Default cannot match, since no stored path is
        // empty.
        if (!StartsWith(section.name, "Install") || chosen) continue;
        const std::string named = Value(section, "Default");
        for (std::size_t k = 0; k < profiles.size() && !chosen; ++k) {
            // The install section may name the profile by its Path as written or by the full
            // directory, so both forms are compared.
            if (paths[k] == named || profiles[k].directory == named) chosen = k;
        }
    }
    if (!chosen) chosen = markedDefault;
    if (!chosen && profiles.size() == 1) chosen = 0;
    if (chosen) profiles[*chosen].isDefault = true;
    return profiles;
}

EnvironmentLookup SystemEnvironment() {
    return [](const char* name) { return EnvironmentValue(name); };
}

std::vector<std::string> ThunderbirdProfileFolders(const EnvironmentLookup& environment) {
    std::vector<std::string> folders;
#ifdef _WIN32
    if (const auto appData = environment("APPDATA"); appData && !appData->empty()) {
        folders.push_back(WithTrailingSeparator(*appData) + "Thunderbird");
    }
#else
    const auto home = environment("HOME");
    // Without a home folder no path can be built, and the empty list makes the search find
    // nothing.
    if (!home || home->empty()) return folders;
    const std::string base = WithTrailingSeparator(*home);
#ifdef __APPLE__
    folders.push_back(base + "Library/Thunderbird");
#else
    folders.push_back(base + ".thunderbird");
    folders.push_back(base + "snap/thunderbird/common/.thunderbird");
    folders.push_back(base + ".var/app/org.mozilla.Thunderbird/.thunderbird");
#endif
#endif
    return folders;
}

ThunderbirdProfiles FindThunderbirdProfiles(const std::vector<std::string>& folders) {
    ThunderbirdProfiles found;
    found.searched = folders;
    std::size_t foldersWithProfiles = 0;
    for (const std::string& folder : folders) {
        const std::string ini = WithTrailingSeparator(folder) + "profiles.ini";
        if (!FileExists(ini)) continue;
        std::vector<ThunderbirdProfile> profiles;
        try {
            // The ini's own folder is passed along because relative profile paths are resolved
            // against it.
            profiles = ReadProfilesIni(ReadWholeFile(ini), folder);
        } catch (const Error&) {
            continue;  // unreadable: as if there were none
        }
        if (profiles.empty()) continue;
        ++foldersWithProfiles;
        for (const ThunderbirdProfile& profile : profiles) {
            // ReadProfilesIni marks at most one profile per file, so this runs at most once per
            // folder; a later folder's default may overwrite an earlier one until the count below
            // settles the matter.
            if (profile.isDefault) found.chosen = profile;
        }
        found.profiles.insert(found.profiles.end(), profiles.begin(), profiles.end());
    }
    // With two folders that hold profiles, the default found last would win merely by its place in
    // the list, so it is dropped. With one folder whose profiles have no default, chosen was never
    // set and stays empty.
    if (foldersWithProfiles != 1) found.chosen.reset();
    return found;
}

}  // namespace qb
