// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/StoreLayout.h"
#include "find/ThunderbirdLocalFolders.h"
#include "output/ConversionRecord.h"
#include "output/Destination.h"
#include "output/ThunderbirdProfileLock.h"

namespace qb {

class FileSystem;

// Where one conversion goes in a Thunderbird profile, for as long as the
// object lives: the profile held against Thunderbird, its Local Folders, and
// in them the folder "IncrediMail", with one subfolder per mailbox (with
// several stores, one per identity, holding its mailboxes), in the store
// layout of the Local Folders account.
//
// It never deletes or changes a folder or a message that it did not write.
// The ConversionRecord in "IncrediMail.sbd" (format "thunderbird") names the
// stores and the folders written: when "IncrediMail" holds anything else (a
// folder of the user's, the conversion of other stores), the mail goes into
// "IncrediMail 2" (then 3, ...). A rerun of the same stores replaces the
// folders they wrote, and removes their index files (.msf), from which
// Thunderbird would show the earlier run's messages, read marks and
// deletions; a folder of theirs that has changed in Thunderbird since (an
// mbox whose size is no longer the recorded one: messages moved in) is left
// as it is, and its mailbox goes beside it, numbered. A folder name that
// Thunderbird cannot keep becomes the nearest one it keeps
// (ThunderbirdFolderName); Notes() tells of both.
class ThunderbirdTarget {
public:
    // The record's name of this writer's layout.
    static constexpr const char* kFormat = "thunderbird";
    // The folder's name in Local Folders; the second is "IncrediMail 2"
    // (NumberedFolderName).
    static constexpr const char* kFolderName = "IncrediMail";

    // Takes the profile and chooses the folder for the `stores` to be
    // converted; writes nothing yet. Throws Error: there is no such folder,
    // Thunderbird has the profile open, it has no Local Folders, its
    // preferences or the record cannot be read.
    ThunderbirdTarget(std::string profileDirectory, std::vector<StoreIdentity> stores, FileSystem& files);

    const std::string& ProfileDirectory() const noexcept { return profile_; }
    const ThunderbirdLocalFolders& LocalFolders() const noexcept { return local_; }
    // "IncrediMail", or "IncrediMail 2" and so on.
    const std::string& FolderName() const noexcept { return folderName_; }
    // Whether the folder holds an earlier conversion of the same stores,
    // which this one replaces.
    bool Rerun() const noexcept { return rerun_; }
    // A line for each mailbox whose folder has another name than the
    // mailbox, and for each folder left because it changed since.
    const std::vector<std::string>& Notes() const noexcept { return notes_; }

    // The destination of the messages of `store` (one of the stores given;
    // jobs: its worker threads; digests: each message's as a verification
    // takes it back, ThunderbirdReadBackDigest): into the folder itself, or,
    // with an `identityFolder`, into the subfolder of that name. Makes the
    // folder (and the subfolder) when missing. One destination at a time;
    // throws Error.
    std::unique_ptr<Destination> DestinationFor(const StoreLayout& layout, const StoreIdentity& store,
                                                const std::string& identityFolder, int jobs,
                                                bool digests = false);
    // A store's run is over, as `state` says.
    void Ended(const StoreIdentity& store, Conversion::State state);

    // For the destinations. Where the folders of a store's mailboxes go:
    // the directory, and the prefixes of their paths in the record and in
    // Thunderbird.
    struct Place {
        std::string directory;     // with a separator at its end
        std::string recordPrefix;  // "" or "{A}.sbd/"
        std::string shownPrefix;   // "" or "{A}/"
        StoreIdentity store;
    };
    // Claims the folder for the mailbox `name` in `place`, records it before
    // anything is written, and clears what an earlier run of the same store
    // left in it; its name. Throws Error.
    std::string ClaimFolder(const Place& place, std::string_view name, std::vector<std::string>& claimed);
    // Records the sizes of the claimed folders' files once they are written.
    void RecordWritten(const Place& place, const std::vector<std::string>& folders);

private:
    void MakeTopFolder();
    void MakeDirectory(const std::string& path) const;
    // The folder that holds only subfolders: an empty mbox, or a Maildir.
    void MakeFolderOfSubfolders(const std::string& path) const;
    void ClearFolder(const std::string& directory, const std::string& folder) const;
    bool AsWritten(const std::string& path, const WrittenEntry& entry) const;
    Conversion& ConversionOf(const StoreIdentity& store);

    FileSystem& files_;
    const std::string profile_;
    const ThunderbirdProfileLock lock_;
    const ThunderbirdLocalFolders local_;
    const std::vector<StoreIdentity> stores_;
    std::string folderName_;
    std::string top_;  // the folder's ".sbd" directory, with a separator at its end
    ConversionRecord record_;
    bool rerun_ = false;
    bool topMade_ = false;
    std::vector<std::string> topClaimed_;  // the identities' folders
    std::vector<std::string> notes_;
};

}  // namespace qb
