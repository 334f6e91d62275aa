// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class FileSystem;

// Which store a conversion came from. Two stores are the same store when
// their fingerprints are equal: a copy of a store elsewhere (from the stick
// to the disk) is the same store, a store that has changed since (more mail)
// is not.
struct StoreIdentity {
    // The store folder with its links followed, absolute, without a
    // separator at its end: for people to read.
    std::string path;
    // 16 hexadecimal digits over the store database's containers and
    // message rows (store/StoreFingerprint.h).
    std::string fingerprint;

    bool SameStoreAs(const StoreIdentity& other) const noexcept {
        return !fingerprint.empty() && fingerprint == other.fingerprint;
    }
};

// Something a conversion wrote, as a path below the destination folder.
struct WrittenEntry {
    enum class Kind { File, Folder };
    Kind kind = Kind::Folder;
    // Below the destination folder, its levels joined by "/" on every
    // system: "Inbox", "Sent Items.mbox", "IncrediMail.sbd/Inbox".
    std::string path;
    // The store's mailbox whose messages it holds; empty for what holds no
    // mailbox of its own (a folder that holds other entries).
    std::string mailbox;
    // A file's size when its conversion was done with it, where the writer
    // keeps it: a later run sees by it that a mail program changed the file
    // since (messages moved into a Thunderbird mbox).
    std::optional<std::int64_t> bytes = std::nullopt;

    friend bool operator==(const WrittenEntry&, const WrittenEntry&) = default;
};

// What one store's conversion into the folder wrote, and how far it got.
struct Conversion {
    enum class State {
        Writing,   // begun, and not ended yet (or the program died meanwhile)
        Complete,  // every message the run could read was written
        Stopped,   // stopped before its end; the same command again finishes it
        Failed,    // ended by an error
    };
    StoreIdentity store;
    // "eml", "mbox", "maildir", or another writer's own name for its layout.
    std::string format;
    State state = State::Writing;
    // In the order they were written.
    std::vector<WrittenEntry> written;

    // The entry of `path`, if the conversion wrote it.
    const WrittenEntry* EntryAt(std::string_view path) const noexcept;
};

// The record of what this program wrote into a destination folder, kept in
// the small hidden file ".quillbridge-conversion" at the top of the folder:
// which store each conversion came from, in what format, and which files
// and folders it wrote. A later run reads it to tell its own earlier output
// (which a rerun replaces) from what others put there (which it never
// touches), and a verification to find what to read back.
//
// The file is text, one field per line, its values parted by a TAB:
//   quillbridge-conversion-record<TAB>1
//   conversion
//   store<TAB>/media/usb/IM/Identities/{...}/Message Store
//   fingerprint<TAB>0123456789abcdef
//   format<TAB>eml
//   state<TAB>writing|complete|stopped|failed
//   written<TAB>folder|file<TAB>PATH<TAB>MAILBOX[<TAB>BYTES]   (one line per entry)
// with a "conversion" line before each conversion. In values "\" is
// written "\\", TAB "\t", CR "\r" and LF "\n"; bytes are kept as they are
// (paths and names from the store may be any bytes). Lines of other names
// are passed over, so that later versions may add some.
class ConversionRecord {
public:
    static constexpr const char* kFileName = ".quillbridge-conversion";

    // The record of `folder`; nothing when the folder has none. Throws Error
    // when it cannot be read or is damaged, naming the file.
    static std::optional<ConversionRecord> Read(const std::string& folder, FileSystem& files);
    // Writes the record into `folder` whole (a reader never finds half of
    // it), as a hidden file. Throws Error as FileSystem::WriteWhole.
    void Write(const std::string& folder, FileSystem& files) const;
    // The record file's path in `folder`.
    static std::string PathIn(const std::string& folder);

    // The text of the file, and back; Parse throws Error for a text that is
    // no record.
    std::string Text() const;
    static ConversionRecord Parse(std::string_view text);

    std::vector<Conversion> conversions;

    // The conversion of the same store (StoreIdentity::SameStoreAs), if any.
    Conversion* Find(const StoreIdentity& store);
    const Conversion* Find(const StoreIdentity& store) const;
    // The conversion of `store`, added (Writing, nothing written) when there
    // is none; an existing one takes `store`'s path.
    Conversion& Of(const StoreIdentity& store);
    // The conversion that wrote the entry whose first level is `name` ("Inbox"
    // for "Inbox" and for "Inbox/x"), if any.
    const Conversion* OwnerOf(std::string_view name) const;
    // Records `entry` as written by `conversion` (one of this record's):
    // added unless it is there, and taken from any other conversion that
    // listed the same path, whose files it now replaces.
    void Add(Conversion& conversion, const WrittenEntry& entry);
};

// The state's name in the record and in reports: "writing", "complete",
// "stopped", "failed".
const char* StateName(Conversion::State state);

}  // namespace qb
