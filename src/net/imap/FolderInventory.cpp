// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/FolderInventory.h"

#include <algorithm>
#include <charconv>

#include "common/AsciiCase.h"
#include "convert/HeaderFields.h"
#include "imap/FetchedMessage.h"
#include "imap/ImapValues.h"

namespace qb::imap {
namespace {

// Messages read by one FETCH at the most: their answers stay well inside
// the session's bound on what one command may bring.
constexpr std::uint32_t kMessagesPerFetch = 1000;

// What is read of each message: enough to find a copy of one of the store's
// messages (by Message-ID, or size), not its bytes.
constexpr const char* kItems = " (UID RFC822.SIZE BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])";

std::optional<std::uint32_t> NumberAfter(std::string_view text, std::string_view name) {
    if (text.size() <= name.size() || UpperAscii(text.substr(0, name.size())) != name) return std::nullopt;
    text.remove_prefix(name.size());
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

Fingerprint FolderInventory::FingerprintOf(std::uint64_t size, const std::optional<std::string>& messageId) {
    return {size, messageId ? HashOf(*messageId) : 0};
}

// Some servers give RFC822.SIZE as an estimate (Exchange): a message with
// a Message-ID is looked for by it alone, one without by its size.
Fingerprint FolderInventory::LookupKey(const Fingerprint& fingerprint) {
    return fingerprint.messageIdHash != 0 ? Fingerprint{0, fingerprint.messageIdHash} : fingerprint;
}

std::uint64_t FolderInventory::SizeOf(std::uint32_t uid) const {
    const auto at = messages_.find(uid);
    return at == messages_.end() ? 0 : at->second.fingerprint.size;
}

void FolderInventory::Forget() {
    messages_.clear();
    byFingerprint_.clear();
    highest_ = 0;
    // What this upload appended went into the folder that is gone.
    unplaced_.clear();
}

void FolderInventory::Read(ImapSession& session, const std::string& folder) {
    readAt_ = std::chrono::system_clock::now();
    const Completion examined = session.Run(Command("EXAMINE ").String(folder));
    if (!examined.Ok()) {
        // Not there (yet): nothing of the store is in it.
        Forget();
        uidValidity_ = 0;
        read_ = true;
        stale_ = false;
        return;
    }
    std::uint32_t validity = 0;
    std::uint32_t exists = 0;
    for (const Response& response : examined.untagged) {
        if (response.status == "OK") {
            if (const auto value = NumberAfter(response.code, "UIDVALIDITY ")) validity = *value;
        } else if (response.text == "EXISTS" && response.number) {
            exists = *response.number;
        }
    }
    if (validity != uidValidity_) Forget();
    uidValidity_ = validity;

    // APPENDLIMIT without "=n": each folder has its own (RFC 7889).
    if (session.Has("APPENDLIMIT") && !session.AppendLimit()) {
        const Completion status = session.Run(Command("STATUS ").String(folder).Text(" (APPENDLIMIT)"));
        appendLimit_.reset();
        for (const Response& response : status.untagged) {
            if (response.text != "STATUS") continue;
            const std::vector<Value> values = ParseValues(response.data);
            if (values.size() < 2 || values[1].type != Value::Type::List) continue;
            const std::vector<Value>& items = values[1].items;
            for (std::size_t k = 0; k + 1 < items.size(); k += 2) {
                std::uint64_t limit = 0;
                const std::string& text = items[k + 1].text;
                if (UpperAscii(items[k].text) == "APPENDLIMIT" &&
                    std::from_chars(text.data(), text.data() + text.size(), limit).ec == std::errc()) {
                    appendLimit_ = limit;
                }
            }
        }
    }

    if (exists > 0) {
        if (highest_ == 0) {
            for (std::uint32_t first = 1; first <= exists; first += kMessagesPerFetch) {
                const std::uint32_t last = std::min(exists, first + kMessagesPerFetch - 1);
                Take(session.Run(
                    Command("FETCH " + std::to_string(first) + ":" + std::to_string(last) + kItems)));
            }
        } else {
            // Only what came since: the messages in flight when a connection
            // was lost, and what others put there meanwhile.
            Take(session.Run(Command("UID FETCH " + std::to_string(highest_ + 1) + ":*" + kItems)));
        }
    }
    read_ = true;
    stale_ = false;
    PlaceUnplaced();
}

void FolderInventory::Take(const Completion& fetched) {
    for (const Response& response : fetched.untagged) {
        if (response.text != "FETCH") continue;
        const FetchedMessage message = ParseFetched(response);
        // "UID FETCH n:*" answers with the last message even when its UID is
        // below n.
        if (!message.uid || !message.size || *message.uid <= highest_) continue;
        const std::optional<std::string> messageId =
            message.header ? FindHeaderField(*message.header, "Message-ID") : std::nullopt;
        Add(*message.uid, FingerprintOf(*message.size, messageId), false);
    }
}

void FolderInventory::Add(std::uint32_t uid, const Fingerprint& fingerprint, bool claimed) {
    if (!messages_.emplace(uid, Message{fingerprint, claimed, false}).second) return;
    std::vector<std::uint32_t>& uids = byFingerprint_[LookupKey(fingerprint)];
    uids.insert(std::upper_bound(uids.begin(), uids.end(), uid), uid);
    highest_ = std::max(highest_, uid);
}

// What this upload appended is the newest of its kind.
void FolderInventory::PlaceUnplaced() {
    for (const Fingerprint& fingerprint : unplaced_) {
        const auto found = byFingerprint_.find(LookupKey(fingerprint));
        if (found == byFingerprint_.end()) continue;
        for (auto uid = found->second.rbegin(); uid != found->second.rend(); ++uid) {
            Message& message = messages_.at(*uid);
            if (!message.claimed && !message.reserved) {
                message.claimed = true;
                break;
            }
        }
    }
    unplaced_.clear();
}

bool FolderInventory::ClaimUid(std::uint32_t uidValidity, std::uint32_t uid) {
    if (uidValidity == 0 || uidValidity != uidValidity_) return false;
    const auto at = messages_.find(uid);
    if (at == messages_.end() || at->second.claimed || at->second.reserved) {
        return false;
    }
    at->second.claimed = true;
    return true;
}

std::optional<std::uint32_t> FolderInventory::ClaimOfItsSize(const Fingerprint& fingerprint) {
    for (const std::uint32_t uid : Candidates(fingerprint)) {
        if (messages_.at(uid).fingerprint.size != fingerprint.size) continue;
        Claim(uid);
        return uid;
    }
    return std::nullopt;
}

std::vector<std::uint32_t> FolderInventory::Candidates(const Fingerprint& fingerprint) const {
    std::vector<std::uint32_t> candidates;
    const auto found = byFingerprint_.find(LookupKey(fingerprint));
    if (found == byFingerprint_.end()) return candidates;
    for (const std::uint32_t uid : found->second) {
        const Message& message = messages_.at(uid);
        if (!message.claimed && !message.reserved) candidates.push_back(uid);
    }
    return candidates;
}

void FolderInventory::Reserve(std::uint32_t uid) { messages_.at(uid).reserved = true; }

void FolderInventory::Release(std::uint32_t uid) {
    if (const auto at = messages_.find(uid); at != messages_.end()) at->second.reserved = false;
}

void FolderInventory::Claim(std::uint32_t uid) {
    Message& message = messages_.at(uid);
    message.claimed = true;
    message.reserved = false;
}

void FolderInventory::Appended(std::uint32_t uidValidity, std::uint32_t uid, const Fingerprint& fingerprint) {
    if (uid != 0 && uidValidity == uidValidity_ && read_) {
        Add(uid, fingerprint, true);
        messages_.at(uid).claimed = true;
    } else {
        unplaced_.push_back(fingerprint);
    }
}

}  // namespace qb::imap
