// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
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
// the server has confirmed it, so that a later run skips what is stored and
// looks up on the server what was in flight. It holds names, numbers,
// sizes, hashes and UIDs: nothing secret. Safe to use from several threads.
class UploadJournal {
public:
    enum class State {
        New,      // never sent, or the message changed since
        Sending,  // sent, not confirmed: it may be on the server or not
        Stored,   // confirmed by the server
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
    State StateOf(const MessageKey& key) const;
    // When a message recorded as sending was sent, in seconds since 1970
    // (0: not known).
    std::int64_t SentAt(const MessageKey& key) const;
    // Before the messages' bytes go out. Throws Error when the record
    // cannot be written: then nothing must be sent.
    void RecordSending(const std::vector<std::pair<MessageKey, Fingerprint>>& messages);
    // Once the server confirmed the message (uid 0: its UID is not known).
    void RecordStored(const MessageKey& key, const Fingerprint& fingerprint, std::uint32_t uidValidity,
                      std::uint32_t uid);
    // How many messages of `mailbox` with the fingerprint are recorded as
    // stored.
    int StoredCount(const std::string& mailbox, const Fingerprint& fingerprint) const;
    // Hands the records so far to the disk.
    void Sync() noexcept;

private:
    struct Entry {
        std::uint64_t textHash = 0;
        State state = State::New;
        Fingerprint fingerprint;
        std::int64_t sentAt = 0;
    };
    void Read(const std::string& content, const std::string& identity);
    void Apply(const std::string& line);
    void Note(const MessageKey& key, State state, const Fingerprint& fingerprint, std::int64_t sentAt = 0);

    std::string path_;
    mutable std::mutex mutex_;
    std::string content_;  // only while opening; before file_, which fills it
    JournalFile file_;
    std::map<std::pair<std::string, std::int32_t>, Entry> entries_;
    std::map<std::pair<std::string, Fingerprint>, int> storedCounts_;
};

// A 64-bit FNV-1a hash of the bytes.
std::uint64_t HashOf(std::string_view bytes) noexcept;

}  // namespace qb::imap
