// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/ImapReader.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "common/Sha256.h"
#include "convert/HeaderFields.h"
#include "imap/FolderFetcher.h"
#include "imap/FolderNames.h"
#include "imap/ImapSession.h"

namespace qb::imap {
namespace {

// A message as it came: its digest and the hash of its Message-ID (0
// without one).
struct Taken {
    ContentDigest digest;
    std::uint64_t messageIdHash = 0;
};

// The numbers the journal gives one mailbox's messages on the server.
class Numbers {
public:
    Numbers(const UploadJournal* journal, const std::string& mailbox) {
        if (!journal) return;
        for (const auto& [number, record] : journal->RecordsOf(mailbox)) {
            if (record.state == UploadJournal::State::Stored && record.uid != 0)
                byUid_[{record.uidValidity, record.uid}] = number;
            // A Message-ID that two messages of the mailbox share names neither.
            if (const std::uint64_t id = record.fingerprint.messageIdHash; id != 0) {
                const auto [at, added] = byMessageId_.emplace(id, number);
                if (!added) at->second = 0;
            }
        }
    }

    // The number of the message the journal recorded at that UID, 0 for none.
    std::int32_t OfUid(std::uint32_t uidValidity, std::uint32_t uid) const {
        const auto at = byUid_.find({uidValidity, uid});
        return at == byUid_.end() ? 0 : at->second;
    }
    // The number of the one message of the mailbox with that Message-ID, 0
    // for none.
    std::int32_t OfMessageId(std::uint64_t messageIdHash) const {
        const auto at = byMessageId_.find(messageIdHash);
        return messageIdHash == 0 || at == byMessageId_.end() ? 0 : at->second;
    }

private:
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::int32_t> byUid_;
    std::map<std::uint64_t, std::int32_t> byMessageId_;
};

}  // namespace

ImapReader::ImapReader(ImapAccount account, UploadOptions options,
                       std::unique_ptr<const UploadJournal> journal)
    : account_(std::move(account)), options_(std::move(options)), journal_(std::move(journal)) {}

// The folder each mailbox went into: the one the journal recorded, else the
// one an upload would choose; "" for a name no folder can have.
std::vector<std::string> ImapReader::FoldersOf(const std::vector<std::string>& mailboxes) const {
    const std::map<std::string, std::string> recorded =
        journal_ ? journal_->Folders() : std::map<std::string, std::string>{};
    std::optional<FolderNames> names;
    std::vector<std::string> folders;
    for (const std::string& mailbox : mailboxes) {
        if (const auto at = recorded.find(mailbox); at != recorded.end()) {
            folders.push_back(at->second);
            continue;
        }
        if (!names) {
            const std::unique_ptr<ImapSession> session =
                OpenImapSession(account_, options_.connect, options_.responseTimeout);
            names.emplace(options_.prefix, session->Delimiter());
            session->Logout();
            for (const auto& [known, folder] : recorded) names->Keep(known, folder);
            // The names in the order the upload gave them, so that those that
            // meet get the same suffixes.
            for (const std::string& name : options_.mailboxes) names->FolderOf(name);
        }
        const std::optional<FolderNames::Named> named = names->FolderOf(mailbox);
        folders.push_back(named ? named->folder : "");
    }
    return folders;
}

std::vector<std::vector<FoundMessage>> ImapReader::Read(const std::vector<std::string>& mailboxes) {
    const std::vector<std::string> folders = FoldersOf(mailboxes);
    std::vector<std::string> asked;      // the folders that can be there
    std::vector<std::size_t> mailboxOf;  // the mailbox of each
    for (std::size_t m = 0; m < folders.size(); ++m) {
        if (folders[m].empty()) continue;
        asked.push_back(folders[m]);
        mailboxOf.push_back(m);
    }
    std::mutex mutex;
    std::vector<std::map<std::size_t, Taken>> taken(asked.size());
    FolderFetcher fetcher(account_, options_);
    const std::vector<FolderFetcher::Folder> read =
        fetcher.Read(asked, [&](std::size_t folder, std::size_t index, std::string_view bytes) {
            Taken message{DigestOf(bytes), 0};
            if (const std::optional<std::string> id = FindHeaderField(bytes, "Message-ID"))
                message.messageIdHash = HashOf(*id);
            const std::lock_guard lock(mutex);
            taken[folder][index] = message;
        });

    std::vector<std::vector<FoundMessage>> found(mailboxes.size());
    for (std::size_t f = 0; f < asked.size(); ++f) {
        const std::size_t m = mailboxOf[f];
        const Numbers numbers(journal_.get(), mailboxes[m]);
        // In UID order: the order the upload appended them in.
        std::set<std::int32_t> atTheirUids;
        for (const auto& [index, message] : taken[f]) {
            const std::int32_t number = numbers.OfUid(read[f].uidValidity, read[f].uids[index]);
            found[m].push_back({number, message.digest, false});
            atTheirUids.insert(number);
        }
        // A message the journal does not name at its UID is taken for the one
        // of its Message-ID (a copy put there in its place), unless that one
        // is at its own UID or another message of the folder has the
        // Message-ID too: then which is the store's is for the bytes to say.
        std::map<std::uint64_t, int> withMessageId;
        for (const auto& [index, message] : taken[f]) ++withMessageId[message.messageIdHash];
        auto place = found[m].begin();
        for (const auto& [index, message] : taken[f]) {
            const std::int32_t number = numbers.OfMessageId(message.messageIdHash);
            if (place->number == 0 && withMessageId[message.messageIdHash] == 1 &&
                !atTheirUids.contains(number))
                place->number = number;
            ++place;
        }
    }
    return found;
}

}  // namespace qb::imap
