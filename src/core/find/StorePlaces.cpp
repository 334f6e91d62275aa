// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/StorePlaces.h"

#include "files/FileLayer.h"
#include "files/PathNames.h"

namespace qb {
namespace {

// IM\Identities\{GUID}\Message Store as a copy in a folder of the user's,
// such as Documents\old-pc\IM.
constexpr int kDepthBelowHome = 4;

std::string Joined(const std::string& folder, const std::string& name) {
    return WithTrailingSeparator(folder) + name;
}

// Built on every platform though SearchPlaces calls it only on Windows, hence the attribute
// against an unused-function warning. The places are not checked for existence, so a caller must
// expect folders that are not there.
[[maybe_unused]] std::vector<SearchPlace> WindowsPlaces(const PlaceSources& sources) {
    std::vector<SearchPlace> places;
    const std::string identities = std::string("IM") + kDirectorySeparator + "Identities";
    if (const auto local = sources.environment("LOCALAPPDATA"); local && !local->empty())
        places.push_back({Joined(*local, identities), 0});
    if (const auto profile = sources.environment("USERPROFILE"); profile && !profile->empty()) {
        const std::string xp = std::string("Local Settings") + kDirectorySeparator + "Application Data";
        places.push_back({Joined(Joined(*profile, xp), identities), 0});
    }
    for (const std::string& root : sources.driveRoots) places.push_back({Joined(root, identities), 0});
    return places;
}

// The disks mounted in `parent`, each a place of its own.
void AddMounts(const std::string& parent, std::vector<SearchPlace>& places) {
    const auto entries = ListDirectory(parent);
    if (!entries) return;
    for (const DirectoryEntry& entry : *entries) {
        // The depth counts from the mounted disk, not from `parent`: /mnt/disk/Documents/old-pc/IM
        // lies three folders below its place, within the limit of 4.
        if (entry.directory && !entry.link) places.push_back({Joined(parent, entry.name), kDepthBelowHome});
    }
}

[[maybe_unused]] std::vector<SearchPlace> UnixPlaces(const PlaceSources& sources) {
    std::vector<SearchPlace> places;
    if (const auto home = sources.environment("HOME"); home && !home->empty())
        places.push_back({*home, kDepthBelowHome});
    auto user = sources.environment("USER");
    // LOGNAME stands in when USER is unset or empty. With neither, the two media folders are left
    // out, as they are named after the user, but mnt is still listed.
    if (!user || user->empty()) user = sources.environment("LOGNAME");
    // The separator makes both "/" and a test's "/tmp/t" join correctly, giving "/media/" and
    // "/tmp/t/media/".
    const std::string root = WithTrailingSeparator(sources.systemRoot);
    if (user && !user->empty()) {
        AddMounts(root + "media/" + *user, places);
        AddMounts(root + "run/media/" + *user, places);
    }
    AddMounts(root + "mnt", places);
    return places;
}

}  // namespace

PlaceSources SystemPlaceSources() {
    PlaceSources sources;
    sources.environment = [](const char* name) { return EnvironmentValue(name); };
    sources.driveRoots = DriveRoots();
    // systemRoot keeps its default "/", so only a caller that builds its own sources can move the
    // mount folders.
    return sources;
}

std::vector<SearchPlace> SearchPlaces(const PlaceSources& sources) {
#ifdef _WIN32
    return WindowsPlaces(sources);
#else
    return UnixPlaces(sources);
#endif
}

}  // namespace qb
