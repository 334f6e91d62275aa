// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "imap/ImapSession.h"
#include "imap/UploadJournal.h"

namespace qb::imap {

// What one server folder holds, as an upload read it before it appends (and
// again after a connection was lost): each message's UID, size and a hash of
// its Message-ID, and which of them a message of the store has claimed as
// its copy. A server message is claimed once at most, so that one copy on
// the server never stands for two messages of the store, and a message of
// another mailbox (in another folder) is never looked at.
class FolderInventory {
public:
    // Reads the folder over `session` (EXAMINE, then the messages not read
    // yet; STATUS APPENDLIMIT where the server has a limit per folder). A
    // folder that is not there holds nothing. A new UIDVALIDITY (the folder
    // was made again) forgets what was read before. Throws as the session
    // does.
    void Read(ImapSession& session, const std::string& folder);

    // Whether it was read, and not since made stale (a connection lost while
    // messages were on their way into it: they may be there now).
    bool Current() const noexcept { return read_ && !stale_; }
    void MakeStale() noexcept { stale_ = true; }
    // Whether it was read before `moment`: a message that another run (or a
    // lost connection) had on its way may have been stored after that.
    bool ReadBefore(std::chrono::system_clock::time_point moment) const noexcept { return readAt_ < moment; }
    std::uint32_t UidValidity() const noexcept { return uidValidity_; }
    // The largest message the folder takes, when the server says (STATUS).
    std::optional<std::uint64_t> AppendLimit() const noexcept { return appendLimit_; }

    // Claims the message of that UID when it is there and unclaimed, and the
    // UIDVALIDITY is the one read: a server never gives one UID to two
    // messages of a folder.
    bool ClaimUid(std::uint32_t uidValidity, std::uint32_t uid);
    // A message like the fingerprint's is one with its Message-ID, or for a
    // message without one, one of its size and without one too.
    // Claims an unclaimed message like it and of its size, when there is
    // one: that the server gives the size that the upload sent is what
    // tells a copy from one cut short or made anew.
    std::optional<std::uint32_t> ClaimOfItsSize(const Fingerprint& fingerprint);
    // The unclaimed messages like it, not reserved, in UID order.
    std::vector<std::uint32_t> Candidates(const Fingerprint& fingerprint) const;
    // The size the server gave for the message, 0 when it is not there.
    std::uint64_t SizeOf(std::uint32_t uid) const;
    // A candidate whose bytes are being fetched is reserved meanwhile, so
    // that no other message of the store looks at it too.
    void Reserve(std::uint32_t uid);
    void Release(std::uint32_t uid);
    void Claim(std::uint32_t uid);
    // A message this upload appended: claimed at once when its UID is known;
    // else it claims one of its fingerprint when the folder is read again.
    void Appended(std::uint32_t uidValidity, std::uint32_t uid, const Fingerprint& fingerprint);

    // The fingerprint of a message as the server reports it.
    static Fingerprint FingerprintOf(std::uint64_t size, const std::optional<std::string>& messageId);

private:
    struct Message {
        Fingerprint fingerprint;
        bool claimed = false;
        bool reserved = false;
    };
    static Fingerprint LookupKey(const Fingerprint& fingerprint);
    void Forget();
    void Take(const Completion& fetched);
    void Add(std::uint32_t uid, const Fingerprint& fingerprint, bool claimed);
    void PlaceUnplaced();

    bool read_ = false;
    bool stale_ = false;
    std::chrono::system_clock::time_point readAt_;  // when its last reading began
    std::uint32_t uidValidity_ = 0;
    std::uint32_t highest_ = 0;  // the highest UID read
    std::optional<std::uint64_t> appendLimit_;
    std::map<std::uint32_t, Message> messages_;
    std::map<Fingerprint, std::vector<std::uint32_t>> byFingerprint_;
    std::vector<Fingerprint> unplaced_;  // appended without a UID told
};

}  // namespace qb::imap
