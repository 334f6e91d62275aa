// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// A folder where IncrediMail's mail may lie, and how deep below it: an IM,
// Identities or Message Store folder is looked for at most `depth` folders
// below `folder`; with depth 0 the folder itself is such a one.
struct SearchPlace {
    std::string folder;
    int depth = 0;
};

// What the places are made from: the environment (HOME and USER; on
// Windows LOCALAPPDATA and USERPROFILE), the drives' roots (Windows), and
// the folder that /media, /run/media and /mnt lie in ("/" but in tests).
struct PlaceSources {
    std::function<std::optional<std::string>(const char* name)> environment;
    std::vector<std::string> driveRoots;
    std::string systemRoot = "/";
};

// The running system's sources, through the file layer.
PlaceSources SystemPlaceSources();

// Where the assistant looks without being asked. On Windows: IncrediMail's
// own place %LOCALAPPDATA%\IM\Identities, Windows XP's %USERPROFILE%\Local
// Settings\Application Data\IM\Identities, and \IM\Identities at the root
// of every drive. Elsewhere: up to 4 folders below $HOME, and below each
// disk mounted at /media/$USER/*, /run/media/$USER/* and /mnt/*, where a
// copy of the IM folder from the old PC would be.
std::vector<SearchPlace> SearchPlaces(const PlaceSources& sources);

}  // namespace qb
