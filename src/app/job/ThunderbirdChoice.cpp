// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/ThunderbirdChoice.h"

#include <cstdint>
#include <cstdio>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "files/FileLayer.h"
#include "output/ThunderbirdTarget.h"

namespace qb {
namespace {

// Recognises a destination that names Thunderbird, settles which profile folder it means, and
// words what the console prints about profiles and about where the mail went. An explicit folder
// after the colon wins without any search; the bare word makes the code search the system's places
// and take the chosen profile, or throw an Error whose text tells the user how to name one. The
// store's identity is computed separately, from its path alone.
constexpr std::string_view kWord = "THUNDERBIRD";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string SearchedPlaces(const ThunderbirdProfiles& found) {
    std::string places;
    for (const std::string& folder : found.searched) places += "  " + folder + "\n";
    return places;
}

}  // namespace

bool IsThunderbirdDestination(std::string_view destination) {
    // substr clamps at the end of the text, so a destination shorter than eleven characters
    // compares unequal instead of throwing.
    if (UpperAscii(destination.substr(0, kWord.size())) != kWord) return false;
    // The length test must come first, as it keeps the index inside the text. "thunderbird:/p"
    // passes on the colon, while "thunderbirds" fails on its last letter.
    return destination.size() == kWord.size() || destination[kWord.size()] == ':';
}

ThunderbirdProfiles SystemThunderbirdProfiles() {
    return FindThunderbirdProfiles(ThunderbirdProfileFolders(SystemEnvironment()));
}

std::string ThunderbirdProfileOf(std::string_view destination) {
    // The word itself is not checked here, so callers test IsThunderbirdDestination first.
    // "thunderbird:/p" has 14 characters, more than 12, and yields "/p"; "thunderbird:" has
    // exactly 12 and is searched for like the bare word.
    if (destination.size() > kWord.size() + 1) return std::string(destination.substr(kWord.size() + 1));
    const ThunderbirdProfiles found = SystemThunderbirdProfiles();
    if (found.chosen) return found.chosen->directory;
    if (found.profiles.empty()) {
        throw Error(
            "No Thunderbird profile was found. Start Thunderbird once and set up an email account in it, "
            "close it, and run this again; or name the profile folder as thunderbird:PROFILE_FOLDER. "
            "Looked in:\n" +
            SearchedPlaces(found));
    }
    throw Error(
        "Thunderbird is installed in more than one way here, each with profiles of its own; name the "
        "one to write into as thunderbird:PROFILE_FOLDER.\n" +
        ThunderbirdProfileListing(found));
}

std::string ThunderbirdProfileListing(const ThunderbirdProfiles& found) {
    if (found.profiles.empty())
        return "No Thunderbird profile was found. Looked in:\n" + SearchedPlaces(found);
    std::string listing = "Thunderbird profiles:\n";
    for (const ThunderbirdProfile& profile : found.profiles) {
        const bool chosen = found.chosen && found.chosen->directory == profile.directory;
        listing += (chosen ? "* " : "  ") + profile.name + "\n    " + profile.directory + "\n";
    }
    listing += found.chosen
                   ? "The one marked * is the one Thunderbird opens; \"thunderbird\" writes into it.\n"
                   : "Name the one to write into as thunderbird:PROFILE_FOLDER.\n";
    return listing;
}

StoreIdentity StoreIdentityOf(const std::string& storeDirectory) {
    StoreIdentity identity;
    const std::optional<std::string> resolved = ResolvedPath(storeDirectory);
    // A path that cannot be resolved is kept as given, so an identity always comes back.
    identity.path = resolved ? *resolved : storeDirectory;
    // Until the store's own fingerprint (over its database) is there: one of
    // its resolved path, FNV-1a in 64 bits, so that the same store named in
    // another way is the same store.
    std::uint64_t hash = 14695981039346656037ull;
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // change the hash between platforms. The product wraps modulo 2^64, as FNV-1a intends.
    for (const char c : identity.path) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // Sixteen zero-padded hex digits and the terminating null.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    identity.fingerprint = digits;
    return identity;
}

std::string WhereInThunderbird(const ThunderbirdTarget& target) {
    std::string where = "The mail is in Thunderbird's profile " + Quoted(target.ProfileDirectory()) +
                        ", in Local Folders, folder " + Quoted(target.FolderName());
    if (target.Rerun()) {
        where += ", in place of the earlier conversion of the same store";
    } else if (target.FolderName() != "IncrediMail") {
        where +=
            " (the folder \"IncrediMail\" there holds mail that this program did not write from this store)";
    }
    where += ". Start Thunderbird to read it.";
    for (const std::string& note : target.Notes()) where += "\n" + note;
    return where;
}

}  // namespace qb
