// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "find/StoreFinder.h"
#include "find/ThunderbirdProfiles.h"
#include "output/ConversionRecord.h"

namespace qb {

class ThunderbirdTarget;

// Whether a destination names Thunderbird rather than a folder: the word
// "thunderbird" (the user's default profile) or "thunderbird:PROFILE_FOLDER",
// in any letter case.
bool IsThunderbirdDestination(std::string_view destination);

// The profile folder that the destination names: the one after
// "thunderbird:", else the profile that Thunderbird opens, searched for in
// the system's places (SystemThunderbirdProfiles). Throws Error, saying what
// was found and how to name a profile, when there is no such profile or no
// telling which.
std::string ThunderbirdProfileOf(std::string_view destination);

// The profiles in the places where Thunderbird keeps them on this system.
ThunderbirdProfiles SystemThunderbirdProfiles();

// What --list-profiles shows: each profile found, the one written into
// marked, and where the search looked.
std::string ThunderbirdProfileListing(const ThunderbirdProfiles& found);

// The store at `storeDirectory` as the conversion record names it: its path
// with the links followed, and a fingerprint of it.
StoreIdentity StoreIdentityOf(const std::string& storeDirectory);

// Where the mail went, for the person who reads the console: the profile,
// the folder in Local Folders, and why it is "IncrediMail 2" when it is.
std::string WhereInThunderbird(const ThunderbirdTarget& target);

}  // namespace qb
