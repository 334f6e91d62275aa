// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/ThunderbirdProfiles.h"

namespace qb {

// The destination into a Thunderbird profile is not part of this build yet:
// no profiles, no choice.
std::optional<std::vector<ThunderbirdProfile>> FindThunderbirdProfiles() { return std::nullopt; }

std::string ThunderbirdDestination(const ThunderbirdProfile& profile) {
    return "thunderbird:" + profile.folder;
}

}  // namespace qb
