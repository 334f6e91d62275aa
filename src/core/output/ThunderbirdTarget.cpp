// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ThunderbirdTarget.h"

#include <algorithm>

#include "common/Error.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "output/FileOutput.h"
#include "output/ThunderbirdDestination.h"
#include "output/ThunderbirdFolderName.h"

namespace qb {
namespace {

// Finds a top folder for the conversion among the profile's local folders, and below it a folder
// for each mailbox, without taking over folders that hold someone else's mail. The constructor
// settles the top folder's name; DestinationFor makes that folder and returns the destination that
// writes one store; Ended notes how the store came out. ClaimFolder picks the names. They share
// record_, which goes to disk before a claimed folder is cleared or filled, so that a later run
// can tell this program's folders from others. A directory that cannot be listed counts as empty
// here.
std::vector<DirectoryEntry> EntriesOf(const std::string& directory) {
    std::optional<std::vector<DirectoryEntry>> entries = ListDirectory(directory);
    return entries ? std::move(*entries) : std::vector<DirectoryEntry>();
}

// A message file of this program in a Maildir of Thunderbird's: cur/<n>.quillbridge,
// or tmp/<n>.quillbridge.<process> of a run that ended before renaming it.
bool IsOurMessageFile(std::string_view name) {
    // "12.quillbridge" and "12.quillbridge.4711" pass; "12", ".quillbridge" and "12.quillbridge."
    // do not.
    const std::size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos) return false;
    name.remove_prefix(digits);
    constexpr std::string_view kTag = ".quillbridge";
    if (name.substr(0, kTag.size()) != kTag) return false;
    name.remove_prefix(kTag.size());
    return name.empty() || (name.size() > 1 && name[0] == '.' &&
                            name.find_first_not_of("0123456789", 1) == std::string_view::npos);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether the record holds the conversions of just these stores, in the
// layout of this writer: the folder of an earlier run of the same command.
bool SameStores(const ConversionRecord& record, const std::vector<StoreIdentity>& stores) {
    // Finding every store is not enough: a record that also holds further stores belongs to
    // another command.
    if (record.conversions.size() != stores.size()) return false;
    return std::all_of(stores.begin(), stores.end(), [&](const StoreIdentity& store) {
        const Conversion* conversion = record.Find(store);
        return conversion && conversion->format == ThunderbirdTarget::kFormat;
    });
}

// The profile folder, which must be there: nothing is made in its place.
std::string ExistingProfile(std::string profileDirectory, const FileSystem& files) {
    if (!files.DirectoryExists(profileDirectory)) {
        throw Error("There is no Thunderbird profile folder " + Quoted(profileDirectory) + ".");
    }
    return profileDirectory;
}

}  // namespace

// The class must declare profile_ before lock_ and local_: members are initialised in the order of
// their declaration, and both of these read it. A profile that does not exist or is in use throws
// before a top folder is looked for.
ThunderbirdTarget::ThunderbirdTarget(std::string profileDirectory, std::vector<StoreIdentity> stores,
                                     FileSystem& files)
    : files_(files),
      profile_(ExistingProfile(std::move(profileDirectory), files)),
      lock_(profile_),
      local_(FindLocalFolders(profile_, files)),
      stores_(std::move(stores)) {
    const std::string local = WithTrailingSeparator(local_.directory);
    const std::vector<DirectoryEntry> entries = EntriesOf(local);
    // Tries the plain name, then the name with " 2", " 3" and so on, until one is free or holds an
    // earlier run of the same stores. No folder is made yet.
    for (int number = 1;; ++number) {
        const std::string name =
            number == 1 ? std::string(kFolderName) : NumberedFolderName(kFolderName, number);
        folderName_ = name;
        top_ = local + name + ".sbd" + kDirectorySeparator;
        if (!FolderNameTaken(entries, name)) return;
        std::optional<ConversionRecord> earlier;
        try {
            earlier = ConversionRecord::Read(top_, files_);
        } catch (const Error&) {
            // Not a record to trust: the folder is someone else's.
        }
        // Taking over the earlier record lets ClaimFolder recognise the folders that run wrote and
        // replace them.
        if (earlier && SameStores(*earlier, stores_)) {
            record_ = std::move(*earlier);
            rerun_ = true;
            return;
        }
    }
}

// Can be called for each store. topMade_ is set last, so a call that threw halfway is repeated in
// full; the steps accept what is already there.
void ThunderbirdTarget::MakeTopFolder() {
    if (topMade_) return;
    const std::string local = WithTrailingSeparator(local_.directory);
    if (!CreateDirectoryPath(local)) throw Error("Unable to create the folder " + Quoted(local_.directory));
    // The record first: whatever is made after it is known as this run's.
    MakeDirectory(local + folderName_ + ".sbd");
    record_.Write(top_, files_);
    MakeFolderOfSubfolders(local + folderName_);
    topMade_ = true;
}

void ThunderbirdTarget::MakeDirectory(const std::string& path) const {
    // A directory already there is success, as on a rerun.
    if (!files_.DirectoryExists(path) && !files_.CreateDirectoryLevel(path)) {
        throw Error("Unable to create the folder " + Quoted(path));
    }
}

void ThunderbirdTarget::MakeFolderOfSubfolders(const std::string& path) const {
    if (local_.kind == ThunderbirdStoreKind::Maildir) {
        // A Maildir without messages.
        for (const std::string& folder :
             {path, path + kDirectorySeparator + "cur", path + kDirectorySeparator + "tmp"}) {
            // The folder itself comes first in the list, since "cur" and "tmp" lie inside it.
            MakeDirectory(folder);
        }
        return;
    }
    // An empty mbox.
    if (files_.FileExists(path)) return;
    std::optional<OutputFile> empty = files_.CreateForWriting(path);
    if (!empty) throw Error("Unable to create file " + Quoted(path));
    empty->Close();
}

Conversion& ThunderbirdTarget::ConversionOf(const StoreIdentity& store) {
    Conversion& conversion = record_.Of(store);
    // Set at each access, so that a rerun finds its own layout when SameStores compares the
    // formats.
    conversion.format = kFormat;
    return conversion;
}

std::unique_ptr<Destination> ThunderbirdTarget::DestinationFor(const StoreLayout& layout,
                                                               const StoreIdentity& store,
                                                               const std::string& identityFolder, int jobs,
                                                               bool digests) {
    // Set before MakeTopFolder, so that the first record on disk already shows this store as being
    // written.
    ConversionOf(store).state = Conversion::State::Writing;
    MakeTopFolder();
    Place place{top_, "", "", store};
    if (!identityFolder.empty()) {
        // topClaimed_ outlives this call, so two stores with the same identity folder, say "Anna",
        // get "Anna" and "Anna 2" instead of sharing one.
        const std::string parent = ClaimFolder(place, identityFolder, topClaimed_);
        const std::string path = top_ + parent;
        MakeFolderOfSubfolders(path);
        // Subfolders live in the ".sbd" directory beside their parent: for "Anna" the mailboxes go
        // into "Anna.sbd" below the top folder.
        MakeDirectory(path + ".sbd");
        // The parent has its final size already, 0 for a new mbox, so a rerun can notice mail that
        // was put into it since.
        RecordWritten(place, {parent});
        place = {path + ".sbd" + kDirectorySeparator, parent + ".sbd/", parent + "/", store};
    }
    const FileFormat format =
        local_.kind == ThunderbirdStoreKind::Mbox ? FileFormat::Mbox : FileFormat::Maildir;
    FileOutput output;
    output.format = format;
    output.jobs = jobs;
    output.digests = digests;
    return std::make_unique<ThunderbirdDestination>(
        *this, place,
        MakeFileDestination(output, place.directory, layout, files_, MailboxStyle::Thunderbird()));
}

void ThunderbirdTarget::Ended(const StoreIdentity& store, Conversion::State state) {
    ConversionOf(store).state = state;
    // Before the top folder is made there is no place for the record, and nothing written that it
    // would have to list.
    if (topMade_) record_.Write(top_, files_);
}

// Tells whether a folder may be replaced. A Maildir has just to be there. An mbox must have its
// recorded size: recorded at 1200 bytes and now 1500, it has changed. Where no size was recorded,
// as after a run that stopped early, the mbox counts as unchanged.
bool ThunderbirdTarget::AsWritten(const std::string& path, const WrittenEntry& entry) const {
    if (local_.kind == ThunderbirdStoreKind::Maildir) return files_.DirectoryExists(path);
    const std::optional<std::int64_t> size = FileSize(path);
    return size && (!entry.bytes || *entry.bytes == *size);
}

// Goes through the clean name and its numbered forms and takes the first that is free, or that
// this store's record lists and AsWritten finds unchanged. Names in `claimed` are passed over. The
// claim is recorded and old content cleared before the name is returned, so the caller can write
// at once.
std::string ThunderbirdTarget::ClaimFolder(const Place& place, std::string_view name,
                                           std::vector<std::string>& claimed) {
    const std::vector<DirectoryEntry> entries = EntriesOf(place.directory);
    const std::string clean = ThunderbirdFolderName(name);
    Conversion& conversion = ConversionOf(place.store);
    std::vector<std::string> leftChanged;
    std::string folder;
    for (int number = 1;; ++number) {
        folder = number == 1 ? clean : NumberedFolderName(clean, number);
        const bool claimedAlready =
            std::any_of(claimed.begin(), claimed.end(),
                        [&](const std::string& other) { return SameFolderName(other, folder); });
        // Comes before the look at the record: a folder claimed earlier in this run is listed
        // there too and would pass for an old one to replace.
        if (claimedAlready) continue;
        if (!FolderNameTaken(entries, folder)) break;
        const WrittenEntry* entry = conversion.EntryAt(place.recordPrefix + folder);
        // On disk but not in this store's record: not to be touched, so the next number is tried.
        if (!entry) continue;
        if (AsWritten(place.directory + folder, *entry)) break;
        // Changed in Thunderbird since it was written: the user's now.
        leftChanged.push_back(folder);
        // With its entry gone, later runs treat the folder as one that is not theirs. `entry` must
        // not be used after this.
        std::erase_if(conversion.written, [&](const WrittenEntry& written) {
            return written.path == place.recordPrefix + folder;
        });
    }
    claimed.push_back(folder);
    // No size is set yet; RecordWritten fills it in for an mbox once the file is complete.
    WrittenEntry entry;
    entry.kind =
        local_.kind == ThunderbirdStoreKind::Mbox ? WrittenEntry::Kind::File : WrittenEntry::Kind::Folder;
    entry.path = place.recordPrefix + folder;
    entry.mailbox = std::string(name);
    record_.Add(conversion, entry);
    // On disk before ClearFolder removes anything, so that a run stopped in between still knows
    // the folder as its own.
    record_.Write(top_, files_);
    ClearFolder(place.directory, folder);
    const std::string shown = folderName_ + "/" + place.shownPrefix;
    for (const std::string& changed : leftChanged) {
        notes_.push_back(
            "The folder " + Quoted(shown + changed) +
            " has changed in Thunderbird since the last conversion: it is left as it is, and the "
            "mail goes into " +
            Quoted(shown + folder) + ".");
    }
    // The notes above already name the new folder, and a mailbox that kept its name needs none.
    if (!leftChanged.empty() || folder == name) return folder;
    std::string note =
        "The mailbox " + Quoted(std::string(name)) + " is the folder " + Quoted(shown + folder);
    if (folder != clean) {
        note += ": the folder " + Quoted(shown + clean) + " there is not this conversion's.";
    } else {
        note += " (Thunderbird keeps no folder of that name).";
    }
    notes_.push_back(note);
    return folder;
}

void ThunderbirdTarget::ClearFolder(const std::string& directory, const std::string& folder) const {
    // Thunderbird would show the earlier run's index (its deletions and read
    // marks) over new files of the same size.
    const std::string index = directory + folder + ".msf";
    // No index is the normal case for a new folder. One that cannot be removed ends the run, as it
    // would describe the wrong messages.
    if (files_.FileExists(index) && !files_.Remove(index))
        throw Error("Unable to remove the file " + Quoted(index));
    // An mbox file is not emptied here; a Maildir keeps its messages as separate files, and the
    // old ones would stay among the new.
    if (local_.kind != ThunderbirdStoreKind::Maildir) return;
    for (const char* part : {"cur", "tmp"}) {
        const std::string sub = directory + folder + kDirectorySeparator + part + kDirectorySeparator;
        for (const DirectoryEntry& entry : EntriesOf(sub)) {
            // Files with other names, such as messages that Thunderbird put there, stay.
            if (entry.directory || !IsOurMessageFile(entry.name)) continue;
            if (!files_.Remove(sub + entry.name))
                throw Error("Unable to remove the file " + Quoted(sub + entry.name));
        }
    }
}

// Call it when the folders' files are complete: the sizes are read from disk and are what
// AsWritten compares on a rerun. A Maildir has no size to compare, so nothing is recorded for it.
void ThunderbirdTarget::RecordWritten(const Place& place, const std::vector<std::string>& folders) {
    if (local_.kind != ThunderbirdStoreKind::Mbox) return;
    Conversion& conversion = ConversionOf(place.store);
    for (WrittenEntry& entry : conversion.written) {
        for (const std::string& folder : folders) {
            // Matched by full record path, so folders of the same name under two parents keep
            // separate sizes.
            if (entry.path == place.recordPrefix + folder) entry.bytes = FileSize(place.directory + folder);
        }
    }
    record_.Write(top_, files_);
}

}  // namespace qb
