// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ThunderbirdFolderName.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/Utf8Text.h"

namespace qb {
namespace {

// Thunderbird hashes longer names.
constexpr std::size_t kMostUnits = 55;

// Matched as whole names by IsThunderbirdsOwnName, without regard to case: "Rules.DAT" is caught,
// "rules.dat.old" is not.
constexpr std::array kOwnFiles = {"msgfilterrules.dat", "rules.dat",    "rulesbackup.dat", "filterlog.html",
                                  "junklog.html",       "popstate.dat", "sort.dat",        "mailfilt.log",
                                  "filters.js",         "feeds.json",   "feeds.json.tmp",  "feeditems.json",
                                  "feeditems.json.tmp"};
constexpr std::array kOwnEndings = {".msf", ".sbd", ".snm", ".toc", ".mozmsgs"};

// Changes A to Z whatever the locale; the bytes of multi-byte UTF-8 characters pass through as
// they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    // Without this the subtraction below would wrap round for a name shorter than the ending.
    if (text.size() < ending.size()) return false;
    return SameFolderName(text.substr(text.size() - ending.size()), ending);
}

bool IsThunderbirdsOwnName(std::string_view name) {
    for (const char* own : kOwnFiles) {
        if (SameFolderName(name, own)) return true;
    }
    for (const char* ending : kOwnEndings) {
        if (EndsWithIgnoringCase(name, ending)) return true;
    }
    return false;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One character of the name: its UTF-8 bytes and its UTF-16 code units.
struct Character {
    std::string bytes;
    std::size_t units = 1;
};

bool IsHidden(char c) {
    // The cast keeps UTF-8 bytes from 0x80 up from counting as control characters where char is
    // signed and they are negative.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
           std::string_view("/\\:*?\"<>|;#").find(c) != std::string_view::npos;
}

std::vector<Character> Characters(std::string_view name) {
    std::vector<Character> characters;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t start = at;
        const std::optional<char32_t> character = NextUtf8Character(name, at);
        if (!character) {
            characters.push_back({"_", 1});
            ++at;
            continue;
        }
        const char c = name[start];
        // Both digits must lie within the name: "5%ab" becomes "5_ab", while "100%" keeps its
        // sign.
        const bool percentEscape =
            c == '%' && start + 2 < name.size() && IsHexDigit(name[start + 1]) && IsHexDigit(name[start + 2]);
        if (at - start == 1 && (IsHidden(c) || percentEscape)) {
            characters.push_back({"_", 1});
        } else {
            // A character above U+FFFF takes a surrogate pair in UTF-16, so it counts as two units
            // against the limit.
            characters.push_back(
                {std::string(name.substr(start, at - start)), *character > 0xFFFF ? 2u : 1u});
        }
    }
    return characters;
}

// The characters, cut to `most` code units, with the ends Thunderbird takes.
std::string Joined(std::vector<Character> characters, std::size_t most) {
    std::size_t units = 0;
    std::size_t keep = 0;
    // Cuts between whole characters, so no UTF-8 sequence is split: with 54 of 55 units used, a
    // character of two units is dropped and the name ends at 54.
    while (keep < characters.size() && units + characters[keep].units <= most)
        units += characters[keep++].units;
    characters.resize(keep);
    // The ends are mended after the cut, since the cut may have left a blank or "." last. One unit
    // replaces one, so the length still fits.
    if (!characters.empty() && characters.front().bytes == ".") characters.front() = {"_", 1};
    if (!characters.empty()) {
        const std::string& last = characters.back().bytes;
        if (last == "." || last == "~" || last == " ") characters.back() = {"_", 1};
    }
    std::string joined;
    for (const Character& character : characters) joined += character.bytes;
    return joined;
}

std::size_t Units(std::string_view name) {
    std::size_t units = 0;
    for (const Character& character : Characters(name)) units += character.units;
    return units;
}

}  // namespace

std::string ThunderbirdFolderName(std::string_view mailbox) {
    const std::vector<Character> characters = Characters(mailbox);
    std::string name = Joined(characters, kMostUnits);
    // Cut one unit shorter to leave room for the "_": "rules.dat" becomes "rules.dat_", and a name
    // of 55 units stays at 55.
    if (IsThunderbirdsOwnName(name)) name = Joined(characters, kMostUnits - 1) + "_";
    // An empty mailbox name gives no characters at all, yet a file needs a name.
    return name.empty() ? std::string("_") : name;
}

std::string NumberedFolderName(std::string_view name, int number) {
    const std::string suffix = " " + std::to_string(number);
    // The suffix " 2" takes 2 units, which leaves 53 for the base. Joined mends the base's ends
    // again, because a shorter cut can end at another character.
    const std::string base = Joined(Characters(name), kMostUnits - Units(suffix));
    return base + suffix;
}

bool SameFolderName(std::string_view a, std::string_view b) {
    // Changing the case of A to Z keeps the length, so names of different length differ. Letters
    // beyond ASCII must match byte for byte.
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (LowerAscii(a[k]) != LowerAscii(b[k])) return false;
    }
    return true;
}

bool FolderNameTaken(const std::vector<DirectoryEntry>& entries, std::string_view name) {
    const std::string subfolders = std::string(name) + ".sbd";
    const std::string index = std::string(name) + ".msf";
    for (const DirectoryEntry& entry : entries) {
        // An index or ".sbd" directory without its folder file also blocks the name, or a new
        // folder would take over what belongs to another.
        if (SameFolderName(entry.name, name) || SameFolderName(entry.name, subfolders) ||
            SameFolderName(entry.name, index)) {
            return true;
        }
    }
    return false;
}

}  // namespace qb
