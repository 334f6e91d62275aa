// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "imap/JournalFile.h"

namespace qb::imap {

// Which message of the store: its mailbox, its number there and a hash of
// its bytes as read, so that a store that changed since is not taken for
// the one uploaded.
struct MessageKey {
    std::string mailbox;
    std::int32_t number = 0;
    std::uint64_t textHash = 0;
};

// What the server can be searched for: the size of the message as appended
// and a hash of its Message-ID (0 without one).
struct Fingerprint {
    std::uint64_t size = 0;
    std::uint64_t messageIdHash = 0;
    auto operator<=>(const Fingerprint&) const = default;
};

// The record of one account's uploads from one store, kept in a file: a
// message is recorded as sending before its bytes go out and as stored once
// the server has confirmed it (with its UID, when the server tells it), and
// each mailbox with the server folder it goes to. An upload checks what the
// journal says against the server before it trusts it; the journal tells it
// where to look and what for. It holds names, numbers, sizes, hashes and
// UIDs: nothing secret. Safe to use from several threads.
class UploadJournal {
public:
    enum class State {
        New,      // never sent, or the message changed since
        Sending,  // sent, not confirmed: it may be on the server or not
        Stored,   // confirmed by the server
    };
    // What the journal holds of one message.
    struct Record {
        State state = State::New;
        Fingerprint fingerprint;
        std::int64_t sentAt = 0;  // Sending: when, in seconds since 1970 (0: not known)
        // Stored: where the server put it; 0 when it did not say.
        std::uint32_t uidValidity = 0;
        std::uint32_t uid = 0;
    };

    // Opens (makes) the journal at `path` for the uploads named by
    // `identity` (the store, the account and the folder prefix). Throws Error
    // when the file cannot be opened, another run holds it, it is not a
    // journal, or it is the journal of other uploads.
    UploadJournal(const std::string& path, const std::string& identity);
    // Hands the records to the disk.
    ~UploadJournal();
    UploadJournal(const UploadJournal&) = delete;
    UploadJournal& operator=(const UploadJournal&) = delete;

    const std::string& Path() const noexcept { return path_; }
    // The message's record; State::New when the journal has none of these
    // bytes.
    Record RecordOf(const MessageKey& key) const;
    State StateOf(const MessageKey& key) const { return RecordOf(key).state; }
    // Before the messages' bytes go out: written and handed to the disk, so
    // that no power loss can leave a message on the server that the journal
    // does not name. Throws Error when the record cannot be written: then
    // nothing must be sent.
    void RecordSending(const std::vector<std::pair<MessageKey, Fingerprint>>& messages);
    // Once the server confirmed the message, or it was found there (uid 0:
    // its UID is not known).
    void RecordStored(const MessageKey& key, const Fingerprint& fingerprint, std::uint32_t uidValidity,
                      std::uint32_t uid);
    // The server folder the mailbox went to, when recorded.
    std::optional<std::string> FolderOf(const std::string& mailbox) const;
    void RecordFolder(const std::string& mailbox, const std::string& folder);
    // Every mailbox's recorded folder.
    std::map<std::string, std::string> Folders() const;
    // The messages recorded as stored, of every mailbox, and by mailbox.
    std::size_t StoredTotal() const;
    std::map<std::string, std::size_t> StoredByMailbox() const;
    // What is recorded of one mailbox's messages, by message number.
    std::map<std::int32_t, Record> RecordsOf(const std::string& mailbox) const;
    // Hands the records so far to the disk.
    void Sync() noexcept;

private:
    struct Entry {
        std::uint64_t textHash = 0;
        Record record;
    };
    void Read(const std::string& content, const std::string& identity);
    void Apply(const std::string& line);
    void Note(const MessageKey& key, const Record& record);

    std::string path_;
    mutable std::mutex mutex_;
    std::string content_;  // only while opening; before file_, which fills it
    JournalFile file_;
    std::map<std::pair<std::string, std::int32_t>, Entry> entries_;
    std::map<std::string, std::string> folders_;
    std::size_t stored_ = 0;
};

// A 64-bit FNV-1a hash of the bytes.
std::uint64_t HashOf(std::string_view bytes) noexcept;

}  // namespace qb::imap
