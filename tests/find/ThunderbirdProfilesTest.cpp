// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/Error.h"
#include "files/PathNames.h"
#include "find/MozillaPrefs.h"
#include "find/ThunderbirdLocalFolders.h"
#include "find/ThunderbirdProfiles.h"
#include "support/TempDir.h"

namespace qb {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Prefs = std::map<std::string, std::string>;

// Checks the steps from Thunderbird's own files to the Local Folders of a profile.
// ReadMozillaPrefs turns the text of the preferences into a map, ReadProfilesIni turns
// profiles.ini into profiles, FindThunderbirdProfiles looks for that file in the folders it is
// given, and LocalFoldersOf takes the directory and the kind of store from the map. All but the
// search for profiles are tables of input and expected outcome that never touch the disk, so a new
// case is a new row. The separator is kept as a string so that expected paths can be joined with +
// on any system.
const std::string kSep(1, kDirectorySeparator);

TEST(MozillaPrefsTest, ReadsTheStatementsAsThunderbirdWritesAndPeopleEditThem) {
    struct Case {
        std::string text;
        // Values are kept as text whatever their type, so the number 12 is expected as "12" and
        // true as "true".
        Prefs expected;
    };
    const std::vector<Case> cases = {
        {"user_pref(\"a\", \"x\");\nuser_pref(\"b\", 12);\nuser_pref(\"c\", true);",
         {{"a", "x"}, {"b", "12"}, {"c", "true"}}},
        // Windows paths as prefs.js escapes them; quotes and \u escapes.
        {R"(user_pref("dir", "C:\\Users\\Anna \"A\"\\Mail");)", {{"dir", "C:\\Users\\Anna \"A\"\\Mail"}}},
        {R"(user_pref("name", "Gr\u00FC\u00DFe \uD83D\uDE00 \x41");)", {{"name", "Grüße 😀 A"}}},
        // Comments of every kind, pref() with an attribute, a negative number.
        {"# Mozilla User Preferences\n/* a\n block */ // line\npref(\"p\", -3, sticky);\nlockPref('q', "
         "'single');",
         {{"p", "-3"}, {"q", "single"}}},
        // A statement it cannot read is passed over; the last setting wins.
        {"user_pref(\"a\", \"1\");\nuser_pref(broken;\nuser_pref(\"a\", \"2\");\nuser_pref(\"open\", "
         "\"unterminated);",
         {{"a", "2"}}},
        {"", {}},
    };
    // Whole maps are compared, so a statement only half read, such as the one whose string is
    // never closed, would show as an extra entry.
    for (const Case& c : cases) EXPECT_EQ(ReadMozillaPrefs(c.text), c.expected) << c.text;
}

TEST(ThunderbirdProfilesTest, TheInstallSectionsDefaultWinsThenDefaultOneThenTheOnlyProfile) {
    struct Case {
        std::string ini;
        std::vector<std::string> directories;
        std::string chosen;  // "" for none
    };
    // Stands for the folder of profiles.ini, to which relative paths are joined. Only strings are
    // compared, so it need not exist.
    const std::string base = kSep + "tb";
    // Directories are expected in the order of the sections, not of their numbers: in the first
    // text Profile1 stands before Profile0, so a.default comes first. The second text has CRLF
    // line ends, which must not stay on the values, and its slash becomes the system's separator.
    // In the fourth, two profiles without any mark leave the choice open.
    const std::vector<Case> cases = {
        // Thunderbird's first start: Default=1 on one, [Install...] names the other.
        {"[Profile1]\nName=default\nIsRelative=1\nPath=a.default\nDefault=1\n\n[InstallFDC34C9F024745EB]\n"
         "Default=b.default-default\nLocked=1\n\n[Profile0]\nName=default-default\nIsRelative=1\n"
         "Path=b.default-default\n\n[General]\nStartWithLastProfile=1\nVersion=2\n",
         {base + kSep + "a.default", base + kSep + "b.default-default"},
         base + kSep + "b.default-default"},
        {"[Profile0]\r\nName=x\r\nIsRelative=1\r\nPath=Profiles/"
         "x.default\r\n[Profile1]\r\nName=y\r\nIsRelative=0\r\n"
         "Path=/elsewhere/y\r\nDefault=1\r\n",
         {base + kSep + "Profiles" + kSep + "x.default", "/elsewhere/y"},
         "/elsewhere/y"},
        {"[Profile0]\nName=only\nIsRelative=1\nPath=only\n", {base + kSep + "only"}, base + kSep + "only"},
        {"[Profile0]\nPath=one\nIsRelative=1\n[Profile1]\nPath=two\nIsRelative=1\n",
         {base + kSep + "one", base + kSep + "two"},
         ""},
        // An install section that names no profile of the file tells nothing.
        {"[InstallX]\nDefault=gone\n[Profile0]\nPath=p\nIsRelative=1\nDefault=1\n",
         {base + kSep + "p"},
         base + kSep + "p"},
        {"[General]\nVersion=2\n", {}, ""},
    };
    for (const Case& c : cases) {
        const std::vector<ThunderbirdProfile> profiles = ReadProfilesIni(c.ini, base);
        std::vector<std::string> directories;
        std::string chosen;
        for (const ThunderbirdProfile& profile : profiles) {
            directories.push_back(profile.directory);
            // When no profile is marked this stays empty, which is how the table writes "none".
            if (profile.isDefault) chosen = profile.directory;
        }
        EXPECT_EQ(directories, c.directories) << c.ini;
        EXPECT_EQ(chosen, c.chosen) << c.ini;
    }
}

TEST(ThunderbirdProfilesTest, SearchesTheSystemsPlacesAndChoosesOnlyWhenOnePlaceHoldsProfiles) {
    test::TempDir dir;
    // HOME and APPDATA both lead to the temporary directory, so one lookup serves every system. It
    // holds dir by reference and must not outlive it.
    const EnvironmentLookup environment = [&](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "HOME" || std::string(name) == "APPDATA") return dir.path();
        return std::nullopt;
    };
    const std::vector<std::string> folders = ThunderbirdProfileFolders(environment);
#ifdef _WIN32
    EXPECT_THAT(folders, ElementsAre(dir / "Thunderbird"));
#elif defined(__APPLE__)
    EXPECT_THAT(folders, ElementsAre(dir / "Library/Thunderbird"));
#else
    // A package, a Snap and a Flatpak each keep their profiles in a place of their own.
    EXPECT_THAT(folders, ElementsAre(dir / ".thunderbird", dir / "snap/thunderbird/common/.thunderbird",
                                     dir / ".var/app/org.mozilla.Thunderbird/.thunderbird"));
#endif
    // Without any variable there is nothing to build a path on, so the list is empty instead of
    // holding paths without a base.
    EXPECT_TRUE(ThunderbirdProfileFolders([](const char*) { return std::nullopt; }).empty());

    // None of these folders has been made yet.
    EXPECT_FALSE(FindThunderbirdProfiles(folders).chosen);
    test::MakeDirectory(dir / "one");
    test::WriteFile(dir / "one/profiles.ini", "[Profile0]\nName=main\nIsRelative=1\nPath=main\n");
    // The missing folder is passed over, and the only profile is chosen although no line marks it
    // as the default.
    const ThunderbirdProfiles one = FindThunderbirdProfiles({dir / "one", dir / "missing"});
    ASSERT_TRUE(one.chosen);
    EXPECT_EQ(one.chosen->directory, dir / "one/main");
    EXPECT_EQ(one.chosen->name, "main");
    // Installed twice (a package and a Snap, say): only the user can tell.
    test::MakeDirectory(dir / "two");
    test::WriteFile(dir / "two/profiles.ini", "[Profile0]\nName=snap\nIsRelative=1\nPath=s\n");
    // Either place alone would give a choice; together both profiles are listed and none is
    // chosen.
    const ThunderbirdProfiles two = FindThunderbirdProfiles({dir / "one", dir / "two"});
    EXPECT_EQ(two.profiles.size(), 2u);
    EXPECT_FALSE(two.chosen);
}

TEST(ThunderbirdLocalFoldersTest, TheLocalFoldersAccountItsFolderAndItsStore) {
    const std::string profile = kSep + "p";
    // What "[ProfD]Mail/Local Folders" has to become: [ProfD] is replaced by the profile's
    // directory, and the slash by the system's separator.
    const std::string local = profile + kSep + "Mail" + kSep + "Local Folders";
    struct Case {
        Prefs prefs;
        std::string directory;
        ThunderbirdStoreKind kind;
    };
    // In the first case directory-rel wins over the absolute directory, which would be out of date
    // once a profile is moved. In the second, server9 comes before server10 because 9 is less than
    // 10; compared as text, "server10" would come first. The third has no storeContractID, which
    // is taken as Mbox.
    const std::vector<Case> cases = {
        {{{"mail.accountmanager.localfoldersserver", "server2"},
          {"mail.server.server1.type", "imap"},
          {"mail.server.server2.type", "none"},
          {"mail.server.server2.directory", "/old/place"},
          {"mail.server.server2.directory-rel", "[ProfD]Mail/Local Folders"},
          {"mail.server.server2.storeContractID", "@mozilla.org/msgstore/berkeleystore;1"}},
         local,
         ThunderbirdStoreKind::Mbox},
        // No localfoldersserver: the first server of type none, by number.
        {{{"mail.server.server10.type", "none"},
          {"mail.server.server10.directory", "/ten"},
          {"mail.server.server9.type", "none"},
          {"mail.server.server9.directory", "/nine"},
          {"mail.server.server9.storeContractID", "@mozilla.org/msgstore/maildirstore;1"}},
         "/nine",
         ThunderbirdStoreKind::Maildir},
        // A directory-rel that is not under the profile is not taken.
        {{{"mail.server.server1.type", "none"},
          {"mail.server.server1.directory", "/abs"},
          {"mail.server.server1.directory-rel", "[Home]Mail"}},
         "/abs",
         ThunderbirdStoreKind::Mbox},
    };
    for (const Case& c : cases) {
        const ThunderbirdLocalFolders found = LocalFoldersOf(profile, c.prefs);
        EXPECT_EQ(found.directory, c.directory);
        EXPECT_EQ(found.kind, c.kind);
    }
    // Gives the message of the Error, or "no error" when none is thrown, so a missing refusal
    // fails the check on the text. The last return is made a std::string because all returns of a
    // lambda must have one type.
    const auto failure = [&](const Prefs& prefs) {
        try {
            LocalFoldersOf(profile, prefs);
        } catch (const Error& error) {
            return error.message();
        }
        return std::string("no error");
    };
    EXPECT_THAT(
        failure({{"mail.server.server1.type", "imap"}}),
        HasSubstr(
            "has no Local Folders yet. Start Thunderbird with this profile and set up an email account"));
    // Here the directory is known and only the kind of store is not. Taking it for Mbox, as when
    // the entry is absent, could mean the wrong format, so the call refuses and names the entry it
    // found.
    EXPECT_THAT(failure({{"mail.server.server1.type", "none"},
                         {"mail.server.server1.directory", "/d"},
                         {"mail.server.server1.storeContractID", "@example.org/other;1"}}),
                HasSubstr("in a way this program does not know (@example.org/other;1)"));
}

}  // namespace
}  // namespace qb
