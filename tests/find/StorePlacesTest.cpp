// SPDX-License-Identifier: GPL-3.0-or-later
// Where the stores are looked for without being asked, and what is found
// there: each store once, nothing past a link, nothing written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/PathNames.h"
#include "find/StoreFinder.h"
#include "find/StoreMeasure.h"
#include "find/StorePlaces.h"
#include "find/StoresInPlaces.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"

namespace qb {
namespace {

using testing::ElementsAre;

// Feeds the store search with made-up environments and folder trees and compares the answers as
// text. SearchPlaces turns variables, drive roots or a system root into folders with a depth;
// FindStoresInPlaces walks such places and lists the stores, and MeasureStore counts what one of
// them holds. The lookup made here owns a copy of its map, so it stays valid after the call, and
// it answers nullopt for a name that is not in the map. The flattened results keep their order,
// which ElementsAre checks along with the content.
std::function<std::optional<std::string>(const char*)> Environment(
    std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        const auto at = values.find(name);
        if (at == values.end()) return std::nullopt;
        return at->second;
    };
}

// Writes a place as folder, space and depth, so "/home/anna" searched four levels down becomes
// "/home/anna 4" and one matcher covers both.
std::vector<std::string> Folders(const std::vector<SearchPlace>& places) {
    std::vector<std::string> folders;
    for (const SearchPlace& place : places)
        folders.push_back(place.folder + " " + std::to_string(place.depth));
    return folders;
}

// Writes a store as identity, space and path. Nothing is sorted or merged here, so a store found
// twice would show as an extra entry.
std::vector<std::string> Paths(const std::vector<FoundStore>& stores) {
    std::vector<std::string> paths;
    for (const FoundStore& store : stores) paths.push_back(store.identity + " " + store.path);
    return paths;
}

// Makes a store of one container and one message, enough for the search to take the folder for a
// store.
void SmallStore(const std::string& folder) {
    test::StoreBuilder(folder).Container("1", "Inbox").Message("1", "a", "Subject: a\r\n\r\nA\r\n").Build();
}

#ifdef _WIN32
TEST(StorePlacesTest, IncrediMailsOwnPlacesThenEachDrivesRoot) {
    PlaceSources sources;
    sources.environment = Environment(
        {{"LOCALAPPDATA", "C:\\Users\\Anna\\AppData\\Local"}, {"USERPROFILE", "C:\\Users\\Anna"}});
    sources.driveRoots = {"C:\\", "E:\\"};
    // The 0 at the end of each entry is the depth: these are the Identities folders themselves,
    // not trees to be searched.
    EXPECT_THAT(Folders(SearchPlaces(sources)),
                ElementsAre("C:\\Users\\Anna\\AppData\\Local\\IM\\Identities 0",
                            "C:\\Users\\Anna\\Local Settings\\Application Data\\IM\\Identities 0",
                            "C:\\IM\\Identities 0", "E:\\IM\\Identities 0"));
    // Without the two variables their places drop out, and the drive roots stay in the order
    // given.
    sources.environment = Environment({});
    EXPECT_THAT(Folders(SearchPlaces(sources)), ElementsAre("C:\\IM\\Identities 0", "E:\\IM\\Identities 0"));
}
#else
TEST(StorePlacesTest, HomeThenEveryMountedDiskOfTheUser) {
    test::TempDir root;
    test::MakeDirectory(root / "media/anna/STICK");
    test::MakeDirectory(root / "media/anna/CARD");
    test::MakeDirectory(root / "media/bert/OTHER");  // another user's
    test::MakeDirectory(root / "run/media/anna/DISK");
    test::MakeDirectory(root / "mnt/backup");
    // A plain file and a link beside the backup folder: neither may become a place, and following
    // the link would bring the whole disk into the search.
    test::WriteFile(root / "mnt/notes.txt", "");
    std::filesystem::create_directory_symlink("/", root / "mnt/everything");

    PlaceSources sources;
    // The root is put before media, run/media and mnt, so the made-up tree is read instead of the
    // machine's own. HOME is taken as it stands, without this prefix.
    sources.systemRoot = root.path();
    sources.environment = Environment({{"HOME", "/home/anna"}, {"USER", "anna"}});
    std::vector<std::string> folders = Folders(SearchPlaces(sources));
    // The mounts in the order the disk lists them.
    std::sort(folders.begin() + 1, folders.begin() + 3);
    EXPECT_THAT(folders, ElementsAre("/home/anna 4", root / "media/anna/CARD 4", root / "media/anna/STICK 4",
                                     root / "run/media/anna/DISK 4", root / "mnt/backup 4"));

    // Without HOME there is no home entry, and without USER the name comes from LOGNAME, so bert's
    // disk takes the place of anna's.
    sources.environment = Environment({{"LOGNAME", "bert"}});
    EXPECT_THAT(Folders(SearchPlaces(sources)),
                ElementsAre(root / "media/bert/OTHER 4", root / "mnt/backup 4"));
}
#endif

// Gives each test two fresh folders: home is the one searched, and elsewhere lies outside it as a
// target for links.
class StoresInPlacesTest : public testing::Test {
protected:
    test::TempDir home;
    test::TempDir elsewhere;
};

TEST_F(StoresInPlacesTest, FindsTheCopiedFoldersUpToFourLevelsDownEachOnce) {
    SmallStore(home / "Documents/old pc/IM/Identities/{A}/Message Store");
    SmallStore(home / "Documents/old pc/IM/Identities/{B}/Message Store");
    SmallStore(home / "Backup/identities/{C}/Message Store");
    // A store need not lie in an Identities folder; this one takes its identity from the folder
    // above it, Desk.
    SmallStore(home / "Desk/Message Store");
    // Counted from home, Documents/old pc/IM/Identities above is level 4 and still found. Here
    // a/b/c/d uses up the four levels, so IM on level 5 is out of reach.
    SmallStore(home / "a/b/c/d/IM/Identities/{TooDeep}/Message Store");
    SmallStore(home / "Stick/IM/Identities/{D}/Message Store");
    test::MakeDirectory(home / "Documents/old pc/IM/Identities/{NoStore}");

    // Stick lies inside home, so {D} can be reached from both places and must still be listed
    // once. The expected order is that of the paths, not that in which the stores were made.
    const std::vector<SearchPlace> places = {{home.path(), 4}, {home / "Stick", 4}};
    EXPECT_THAT(Paths(FindStoresInPlaces(places)),
                ElementsAre("{C} " + home / "Backup/identities/{C}/Message Store",
                            "Desk " + home / "Desk/Message Store",
                            "{A} " + home / "Documents/old pc/IM/Identities/{A}/Message Store",
                            "{B} " + home / "Documents/old pc/IM/Identities/{B}/Message Store",
                            "{D} " + home / "Stick/IM/Identities/{D}/Message Store"));
}

TEST_F(StoresInPlacesTest, APlaceOfDepthZeroIsTheIdentitiesFolderItself) {
    SmallStore(home / "IM/Identities/{A}/Message Store");
    // The missing folder is passed over without an error, and naming the first one again adds no
    // second entry.
    const std::vector<SearchPlace> places = {
        {home / "IM/Identities", 0}, {home / "Missing/IM/Identities", 0}, {home / "IM/Identities", 0}};
    EXPECT_THAT(Paths(FindStoresInPlaces(places)),
                ElementsAre("{A} " + home / "IM/Identities/{A}/Message Store"));
}

TEST_F(StoresInPlacesTest, AStopEndsTheSearchWithWhatWasFound) {
    SmallStore(home / "IM/Identities/{A}/Message Store");
    int asked = 0;
    // Answers false once and true from the second call on, so the search begins and is then told
    // to stop. The empty result shows that it ended before it reached the store.
    const auto stopped = [&] { return ++asked > 1; };
    EXPECT_TRUE(FindStoresInPlaces({{home.path(), 4}, {home.path(), 4}}, stopped).empty());
    EXPECT_GT(asked, 1);
}

#ifndef _WIN32
TEST_F(StoresInPlacesTest, NoLinkIsFollowedOutOfTheFoldersSearched) {
    SmallStore(elsewhere / "IM/Identities/{Outside}/Message Store");
    SmallStore(home / "IM/Identities/{A}/Message Store");
    namespace fs = std::filesystem;
    // A link to a copy elsewhere, one in a copied tree, one round in a circle.
    fs::create_directory_symlink(elsewhere / "IM", home / "Linked IM");
    fs::create_directory_symlink(elsewhere / "IM/Identities/{Outside}", home / "IM/Identities/{Linked}");
    // Followed, this link would lead back to home and to {A} again under ever longer paths.
    fs::create_directory_symlink(home.path(), home / "IM/Identities/{A}/loop");
    EXPECT_THAT(Paths(FindStoresInPlaces({{home.path(), 4}})),
                ElementsAre("{A} " + home / "IM/Identities/{A}/Message Store"));
    // What SearchStores is asked directly is searched below likewise.
    EXPECT_THAT(Paths(SearchStores(home / "IM").stores),
                ElementsAre("{A} " + home / "IM/Identities/{A}/Message Store"));
}
#endif

// Every file below `folder`, with its size and bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // A directory is listed in no fixed order; the map sorts by path, so two snapshots can be
    // compared directly.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::NativePath(folder))) {
        const std::string path = test::Utf8Path(entry.path());
        // Folders get a marker, so one that appears or vanishes shows up just as a changed byte
        // does.
        files[path] = entry.is_regular_file() ? test::ReadFile(path) : "<folder>";
    }
    return files;
}

TEST_F(StoresInPlacesTest, FindingAndMeasuringWriteNothingIntoTheStores) {
    const std::string store = home / "IM/Identities/{A}/Message Store";
    test::StoreBuilder(store)
        .Container("1", "Inbox")
        .Container("2", "Sent")
        .Message("1", "a", "Subject: a\r\n\r\nA\r\n")
        .Message("2", "b", "Subject: b\r\n\r\nB\r\n")
        .Message("2", "c", "Subject: c\r\n\r\nC\r\n")
        .Build();
    // An empty Message Store folder counts as no store, and probing it must not leave a file in
    // it.
    test::MakeDirectory(home / "IM/Identities/{Empty}/Message Store");
    // Taken after the building and before the first search, so any difference later comes from
    // finding or measuring, such as a journal file laid beside the database.
    const auto before = Snapshot(home.path());

    const std::vector<FoundStore> found = FindStoresInPlaces({{home.path(), 4}});
    // An ASSERT, because front() below needs at least one element.
    ASSERT_EQ(found.size(), 1u);
    const StoreSize size = MeasureStore(found.front().path);
    EXPECT_EQ(size.mailboxes, 2);
    EXPECT_EQ(size.messages, 3);
    EXPECT_EQ(Snapshot(home.path()), before);
}

TEST(IdentityOfStoreTest, TheFolderAboveAMessageStoreElseTheFolderItself) {
    const std::string separator(1, kDirectorySeparator);
    EXPECT_EQ(IdentityOfStore("x" + separator + "{8A3C}" + separator + "Message Store"), "{8A3C}");
    // The folder's name is matched in any case, and a separator at the end is ignored.
    EXPECT_EQ(IdentityOfStore("x" + separator + "{8A3C}" + separator + "message store" + separator),
              "{8A3C}");
    EXPECT_EQ(IdentityOfStore("x" + separator + "Old mail"), "Old mail");
    // With no folder above it, the store can only be called by its own name.
    EXPECT_EQ(IdentityOfStore("Message Store"), "Message Store");
}

}  // namespace
}  // namespace qb
