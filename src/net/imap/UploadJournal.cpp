// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/UploadJournal.h"

#include <charconv>
#include <chrono>
#include <limits>
#include <optional>

#include "common/Error.h"
#include "common/PercentEncoding.h"

namespace qb::imap {
namespace {

// Keeps a record, in an append-only text file, of which messages were being sent or are stored,
// and which server folder each mailbox went to. The constructor checks the first line against the
// identity and replays the other lines into maps, where a later line replaces an earlier one for
// the same key. The recording methods append to the file first and then change the maps, so a
// write that throws leaves memory as it was. One mutex guards the file and the maps once the
// object is built.
constexpr std::string_view kFirstLine = "quillbridge imap journal 1";

// Each blank splits, so an empty field keeps its place and the words after it keep their index. An
// empty line gives one empty word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t blank = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, blank - at));
        at = blank + 1;
    }
    return words;
}

// True only when the whole word is a number that fits. On false `value` may still have changed:
// "12x" leaves 12 in it.
template <typename Number>
bool ParseNumber(std::string_view word, Number& value, int base = 10) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return error == std::errc() && end == word.data() + word.size();
}

// A 64-bit value has at most 16 hex digits, so the conversion cannot run out of room.
std::string Hex(std::uint64_t value) {
    char text[17];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, 16);
    return std::string(text, end);
}

// Apply reads these fields by their position, so both must change together. The mailbox is
// percent-encoded so that a blank in its name does not split it. The caller adds the last fields
// and the line end.
std::string RecordLine(std::string_view kind, const MessageKey& key, const Fingerprint& fingerprint) {
    return std::string(kind) + " " + PercentEncoded(key.mailbox) + " " + std::to_string(key.number) + " " +
           Hex(key.textHash) + " " + std::to_string(fingerprint.size) + " " + Hex(fingerprint.messageIdHash);
}

}  // namespace

// This is 64-bit FNV-1a, which gives the same value in every run, as a hash kept in a file needs;
// std::hash does not promise that.
std::uint64_t HashOf(std::string_view bytes) noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Opening `file_` fills `content_`, so `content_` must be declared before `file_` in the class.
// The text is needed only for the replay, and its memory is given back afterwards.
UploadJournal::UploadJournal(const std::string& path, const std::string& identity)
    : path_(path), file_(path, content_) {
    Read(content_, identity);
    content_.clear();
    content_.shrink_to_fit();
}

// RecordStored does not sync, so its last lines are handed to the disk here.
UploadJournal::~UploadJournal() { file_.Sync(); }

// Runs within the constructor, before another thread can use the object, and so takes no lock.
void UploadJournal::Read(const std::string& content, const std::string& identity) {
    const std::string header = std::string(kFirstLine) + " " + PercentEncoded(identity) + "\n";
    // Also the case when a killed run left only part of the first line, since opening cuts that
    // off.
    if (content.empty()) {
        file_.Append(header);
        return;
    }
    // The header's line end is compared too, so an identity that merely begins with this one does
    // not match.
    if (content.compare(0, header.size(), header) != 0) {
        if (content.compare(0, kFirstLine.size(), kFirstLine) != 0) {
            throw Error("The file \"" + path_ + "\" is not an upload journal of this program");
        }
        const std::string_view first(content.data(), content.find('\n'));
        // The lower of the two sizes keeps substr in range when nothing follows the fixed words.
        const std::string other =
            PercentDecoded(first.substr(std::min(first.size(), kFirstLine.size() + 1))).value_or("?");
        throw Error("The journal \"" + path_ + "\" records the uploads of " + other + ", not of " + identity +
                    ": give another --journal");
    }
    std::size_t at = header.size();
    while (at < content.size()) {
        // Always found, because JournalFile leaves only whole lines in the content.
        const std::size_t end = content.find('\n', at);
        Apply(content.substr(at, end - at));
        at = end + 1;
    }
}

// A line that does not parse is passed over: the journal only ever holds
// lines this program wrote, and one it cannot read records nothing.
void UploadJournal::Apply(const std::string& line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() == 3 && words[0] == "folder") {
        const std::optional<std::string> mailbox = PercentDecoded(words[1]);
        const std::optional<std::string> folder = PercentDecoded(words[2]);
        if (mailbox && folder) folders_[*mailbox] = *folder;
        return;
    }
    if (words.size() < 6) return;
    const bool stored = words[0] == "stored";
    if (!stored && words[0] != "sending") return;
    MessageKey key;
    Record record;
    const std::optional<std::string> mailbox = PercentDecoded(words[1]);
    if (!mailbox || !ParseNumber(words[2], key.number) || !ParseNumber(words[3], key.textHash, 16) ||
        !ParseNumber(words[4], record.fingerprint.size) ||
        !ParseNumber(words[5], record.fingerprint.messageIdHash, 16)) {
        return;
    }
    key.mailbox = *mailbox;
    record.state = stored ? State::Stored : State::Sending;
    // A failed parse may leave a partial number, so the time is set back to 0. The record itself
    // still counts.
    if (!stored && words.size() >= 7 && !ParseNumber(words[6], record.sentAt)) record.sentAt = 0;
    // A message without a usable UID is still stored; both numbers become 0 together, so no half
    // pair remains.
    if (stored && (words.size() < 8 || !ParseNumber(words[6], record.uidValidity) ||
                   !ParseNumber(words[7], record.uid) || record.uidValidity == 0)) {
        record.uidValidity = 0;
        record.uid = 0;
    }
    Note(key, record);
}

// The caller holds the mutex, except during construction. Taking the old state off the count first
// keeps a message recorded as stored twice from counting twice.
void UploadJournal::Note(const MessageKey& key, const Record& record) {
    // The text hash is not part of the key: another text under the same number replaces the old
    // entry.
    Entry& entry = entries_[{key.mailbox, key.number}];
    if (entry.record.state == State::Stored) --stored_;
    entry = {key.textHash, record};
    if (record.state == State::Stored) ++stored_;
}

UploadJournal::Record UploadJournal::RecordOf(const MessageKey& key) const {
    const std::lock_guard lock(mutex_);
    const auto at = entries_.find({key.mailbox, key.number});
    // A different text hash means another message now has this number, so the old record says
    // nothing about it.
    if (at == entries_.end() || at->second.textHash != key.textHash) return {};
    return at->second.record;
}

void UploadJournal::RecordSending(const std::vector<std::pair<MessageKey, Fingerprint>>& messages) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string lines;
    for (const auto& [key, fingerprint] : messages) {
        lines += RecordLine("sending", key, fingerprint) + " " + std::to_string(now) + "\n";
    }
    // One write and one sync serve the whole batch. The sync comes before the return, so a caller
    // that sends only afterwards has its "sending" lines handed to the disk first.
    const std::lock_guard lock(mutex_);
    file_.Append(lines);
    file_.Sync();
    for (const auto& [key, fingerprint] : messages) Note(key, {State::Sending, fingerprint, now, 0, 0});
}

void UploadJournal::RecordStored(const MessageKey& key, const Fingerprint& fingerprint,
                                 std::uint32_t uidValidity, std::uint32_t uid) {
    const std::string line = RecordLine("stored", key, fingerprint) + " " + std::to_string(uidValidity) +
                             " " + std::to_string(uid) + "\n";
    // Not synced for each message; until a later sync, a system crash can lose this line.
    const std::lock_guard lock(mutex_);
    file_.Append(line);
    Note(key, {State::Stored, fingerprint, 0, uidValidity, uid});
}

std::optional<std::string> UploadJournal::FolderOf(const std::string& mailbox) const {
    const std::lock_guard lock(mutex_);
    const auto at = folders_.find(mailbox);
    if (at == folders_.end()) return std::nullopt;
    return at->second;
}

void UploadJournal::RecordFolder(const std::string& mailbox, const std::string& folder) {
    const std::lock_guard lock(mutex_);
    // An unchanged folder adds no line. A changed one adds a new line, which wins at the next
    // replay.
    if (const auto at = folders_.find(mailbox); at != folders_.end() && at->second == folder) return;
    file_.Append("folder " + PercentEncoded(mailbox) + " " + PercentEncoded(folder) + "\n");
    folders_[mailbox] = folder;
}

std::map<std::string, std::string> UploadJournal::Folders() const {
    const std::lock_guard lock(mutex_);
    return folders_;
}

std::map<std::string, std::size_t> UploadJournal::StoredByMailbox() const {
    const std::lock_guard lock(mutex_);
    std::map<std::string, std::size_t> counts;
    for (const auto& [key, entry] : entries_) {
        // A mailbox with nothing stored gets no entry, rather than a zero.
        if (entry.record.state == State::Stored) ++counts[key.first];
    }
    return counts;
}

std::map<std::int32_t, UploadJournal::Record> UploadJournal::RecordsOf(const std::string& mailbox) const {
    const std::lock_guard lock(mutex_);
    std::map<std::int32_t, Record> records;
    // Entries are ordered by mailbox, then number, so the lowest possible number finds the
    // mailbox's first entry and the loop ends at the next mailbox. Messages still marked as
    // sending are included.
    const auto first = entries_.lower_bound({mailbox, std::numeric_limits<std::int32_t>::min()});
    for (auto at = first; at != entries_.end() && at->first.first == mailbox; ++at)
        records.emplace(at->first.second, at->second.record);
    return records;
}

std::size_t UploadJournal::StoredTotal() const {
    const std::lock_guard lock(mutex_);
    return stored_;
}

void UploadJournal::Sync() noexcept {
    // Keeps the sync from running while another thread appends.
    const std::lock_guard lock(mutex_);
    file_.Sync();
}

}  // namespace qb::imap
