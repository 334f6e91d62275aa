// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qb {

// A Thunderbird profile that mail can be put into.
struct ThunderbirdProfile {
    std::string name;    // as Thunderbird's profile manager shows it
    std::string folder;  // the profile folder
};

// The Thunderbird profiles of the user, the one Thunderbird starts with
// first; nothing while the program has no Thunderbird destination, so that
// a window offers no choice it cannot carry out.
std::optional<std::vector<ThunderbirdProfile>> FindThunderbirdProfiles();

// The job's destination for the profile, as the console tool takes it.
std::string ThunderbirdDestination(const ThunderbirdProfile& profile);

}  // namespace qb
