// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/FolderWorker.h"

#include <algorithm>
#include <set>
#include <utility>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "common/ErrorText.h"
#include "common/Sha256.h"
#include "imap/AppendCommand.h"
#include "imap/ConnectionLost.h"
#include "imap/FetchedMessage.h"
#include "imap/MessageFacts.h"
#include "imap/Reconnect.h"

namespace qb::imap {
namespace {

using std::chrono::milliseconds;

// How long an abandoned upload waits for the messages in flight.
constexpr milliseconds kAbandonWait{10000};
// Candidates whose bytes are fetched at the same time, at the most, and
// the bytes they may bring together (unless one alone is larger).
constexpr std::size_t kMostLookups = 8;
constexpr std::size_t kMostLookupBytes = std::size_t{16} << 20;

// What a message's outcome tells of its attachments, for the run's account.
void NoteAttachments(Delivery& delivery, const PreparedMessage& prepared) {
    delivery.placeholderLines = prepared.PlaceholderLines();
    delivery.missingAttachments = prepared.MissingAttachments();
}

// With `digest`, the delivery carries the digest of the bytes that went to
// the server, which a BODY.PEEK[] gives back.
Delivery Stored(const PreparedMessage& prepared, bool digest) {
    Delivery delivery;
    NoteAttachments(delivery, prepared);
    if (digest) delivery.digest = DigestOf(prepared.Content());
    return delivery;
}

Delivery Refused(std::string why, const PreparedMessage& prepared) {
    Delivery delivery;
    delivery.outcome = Delivery::Outcome::Refused;
    delivery.refusal = std::move(why);
    NoteAttachments(delivery, prepared);
    return delivery;
}

Delivery Failed(std::exception_ptr failure) {
    Delivery delivery;
    delivery.outcome = Delivery::Outcome::Failed;
    delivery.failure = std::move(failure);
    return delivery;
}

bool CodeIs(const Response& response, std::string_view code) {
    const std::string upper = UpperAscii(response.code);
    return upper.compare(0, code.size(), code) == 0 &&
           (upper.size() == code.size() || upper[code.size()] == ' ');
}

}  // namespace

FolderWorker::FolderWorker(UploadContext context) : context_(context), thread_([this] { Main(); }) {}

FolderWorker::~FolderWorker() {
    bool told = false;
    {
        const std::lock_guard lock(mutex_);
        told = stopping_;
    }
    if (!told) RequestStop(true);
    Join();
}

void FolderWorker::Add(std::shared_ptr<UploadJob> job) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        ++load_;
    }
    changed_.notify_all();
}

std::size_t FolderWorker::Load() const {
    const std::lock_guard lock(mutex_);
    return load_;
}

void FolderWorker::RequestStop(bool abandon) noexcept {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        abandon_ = abandon_ || abandon;
    }
    changed_.notify_all();
}

void FolderWorker::Join() noexcept {
    if (thread_.joinable()) thread_.join();
}

bool FolderWorker::PauseUnlessStoppedOrAbandoned(milliseconds delay) {
    // In steps, so that a stop asked for meanwhile is seen.
    const auto end = std::chrono::steady_clock::now() + delay;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (abandon_) return false;
        lock.unlock();
        const bool stopped = !PauseUnlessStopped(context_.options, milliseconds(0));
        lock.lock();
        if (stopped) return false;
        if (std::chrono::steady_clock::now() >= end) return true;
        changed_.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + milliseconds(50)),
                            [this] { return abandon_; });
    }
}

void FolderWorker::Main() noexcept {
    while (TakeQueued(items_.empty())) {
        if (items_.empty()) continue;
        try {
            Work();
        } catch (const ConnectionLost& lost) {
            Lost(lost.message());
        } catch (...) {
            FailAll(std::current_exception());
        }
        items_.remove_if([](const Item& item) { return item.done; });
    }
    if (session_) session_->Logout();
    session_.reset();
}

bool FolderWorker::TakeQueued(bool wait) {
    std::deque<std::shared_ptr<UploadJob>> taken;
    {
        std::unique_lock lock(mutex_);
        if (wait) changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (abandon_) {
            queue_.clear();
            lock.unlock();
            Abandoned();
            return false;
        }
        if (stopping_ && queue_.empty() && items_.empty()) return false;
        taken.swap(queue_);
    }
    for (std::shared_ptr<UploadJob>& job : taken) Take(std::move(job));
    return true;
}

void FolderWorker::Take(std::shared_ptr<UploadJob> job) {
    OutgoingMessage& message = job->message;
    Item& item = items_.emplace_back();
    item.key = {message.mailbox, message.number, HashOf(message.text.view())};
    item.job = std::move(job);
    if (!failure_) failure_ = context_.board.Ended();
    if (failure_) {
        Complete(item, Failed(failure_));
        return;
    }
    // Prepared also when it is on the server already, so that the run's
    // account of attachments is the same whichever run uploaded it.
    try {
        item.bytes = std::make_shared<const Bytes>(std::move(message.text), context_.store, context_.files);
    } catch (...) {
        Complete(item, Failed(std::current_exception()));
        return;
    }
    // With its attachments put in, a message may hold more than it did.
    const Bytes& bytes = *item.bytes;
    const bool changed = bytes.prepared.Content().data() != bytes.text.view().data();
    context_.board.Hold(*item.job, bytes.text.size() + (changed ? bytes.prepared.Content().size() : 0));
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    MessageFacts facts = FactsOf(item.Content(), now);
    item.internalDate = std::move(facts.internalDate);
    item.fingerprint = FolderInventory::FingerprintOf(item.Content().size(), facts.messageId);
}

void FolderWorker::Work() {
    if (const std::exception_ptr ended = context_.board.Ended()) std::rethrow_exception(ended);
    if (!session_) Connect();
    Check();
    SendReady();
    Pump();
}

void FolderWorker::Connect() {
    // A worker's first connection follows the one that asked for the
    // folders, which logged in: its failure is as good as a lost one.
    if (lostBecause_.empty()) {
        try {
            session_ =
                OpenImapSession(context_.account, context_.options.connect, context_.options.responseTimeout);
            session_->TakeUntagged([this](Response& response) { return TakeFetched(response); });
            return;
        } catch (const ConnectionLost& lost) {
            lostBecause_ = lost.message();
        }
    }
    const Reconnecting how{
        context_.retries, [this](milliseconds delay) { return PauseUnlessStoppedOrAbandoned(delay); },
        [this](const std::string& line) { context_.board.Notice(line); }, context_.journal.Path()};
    session_ = OpenSession(context_.account, context_.options, lostBecause_, how);
    session_->TakeUntagged([this](Response& response) { return TakeFetched(response); });
    lostBecause_.clear();
}

// The bytes of a candidate being looked at, whichever command's completion
// they come before.
bool FolderWorker::TakeFetched(Response& response) {
    if (response.text != "FETCH" || response.data.find("BODY[]") == std::string::npos) return false;
    FetchedMessage message = ParseFetched(response);
    if (!message.uid || !message.body || lookingAt_.count(*message.uid) == 0) return false;
    fetched_[*message.uid] = std::move(*message.body);
    return true;
}

void FolderWorker::Examine(const std::string& folder) {
    // No candidate is fetched until the server has the folder selected.
    examined_.clear();
    const Completion examined = session_->Run(Command("EXAMINE ").String(folder));
    if (examined.Ok()) examined_ = folder;
}

void FolderWorker::Lost(const std::string& why) {
    for (Item& item : items_) {
        if (session_ && !item.done && item.step == Step::Sent) item.cutShort = !session_->SentWhole(item.tag);
    }
    // The session's commands go with it, their completion calls unmade.
    lostBecause_ = why;
    session_.reset();
    examined_.clear();
    lookingAt_.clear();
    fetched_.clear();
    for (Item& item : items_) {
        if (item.done) continue;
        if (item.step == Step::Sent) {
            // It may or may not be on the server: the folder is read again
            // before it is looked for, and then it goes by itself, so that a
            // server that breaks every large APPEND still takes the others.
            folders_[item.Folder()].MakeStale();
            item.alone = true;
            item.step = Step::Unchecked;
        } else if (item.step == Step::Lookup) {
            if (item.candidate) folders_[item.Folder()].Release(*item.candidate);
            item.candidate.reset();
            item.step = Step::Unchecked;
        }
    }
}

// Reads the folders that the unchecked messages go into (once the server had
// time to store what a lost connection sent), then checks each message
// against its folder.
void FolderWorker::Check() {
    std::set<std::string> toRead;
    std::optional<std::chrono::system_clock::time_point> settled;
    for (const Item& item : items_) {
        if (item.done || item.step != Step::Unchecked) continue;
        const UploadJournal::Record record = context_.journal.RecordOf(item.key);
        const FolderInventory& inventory = folders_[item.Folder()];
        // A message on its way when a run ended (or a connection was lost)
        // may reach the folder until the server has had time to store it: a
        // reading of the folder from before then does not tell.
        std::optional<std::chrono::system_clock::time_point> storedBy;
        if (record.state == UploadJournal::State::Sending && !item.cutShort && record.sentAt > 0) {
            storedBy = std::chrono::system_clock::time_point(std::chrono::seconds(record.sentAt + 1)) +
                       std::min(context_.options.inDoubtSettle, context_.options.responseTimeout);
        }
        if (inventory.Current() && !(storedBy && inventory.ReadBefore(*storedBy))) continue;
        toRead.insert(item.Folder());
        if (storedBy) settled = std::max(settled.value_or(*storedBy), *storedBy);
    }
    if (!toRead.empty() && settled) {
        const auto now = std::chrono::system_clock::now();
        if (now < *settled &&
            !PauseUnlessStoppedOrAbandoned(std::chrono::duration_cast<milliseconds>(*settled - now))) {
            throw Error("The upload was stopped");
        }
    }
    for (const std::string& folder : toRead) {
        examined_.clear();
        folders_[folder].Read(*session_, folder);
        examined_ = folder;
    }
    for (Item& item : items_) {
        if (!item.done && item.step == Step::Unchecked) Classify(item, folders_[item.Folder()]);
    }
    // Candidates are fetched from one folder at a time, the first in order
    // that has messages to look for.
    for (Item& item : items_) {
        if (item.done || item.step != Step::Lookup || item.candidate) continue;
        if (item.Folder() != examined_) {
            if (!lookingAt_.empty()) break;
            Examine(item.Folder());
        }
        // A folder gone since it was read has nothing to look at.
        if (item.Folder() != examined_) {
            item.step = Step::Ready;
            continue;
        }
        LookAtNextCandidate(item);
    }
}

// A copy on the server is the message's only when nothing else claimed it:
// by the UID the journal recorded; by its Message-ID (or size, without one),
// when the journal has it stored (a server without UIDPLUS); else only when
// its bytes are the message's, which tells copies apart that share their
// Message-ID.
void FolderWorker::Classify(Item& item, FolderInventory& folder) {
    const UploadJournal::Record record = context_.journal.RecordOf(item.key);
    const bool stored = record.state == UploadJournal::State::Stored;
    if (stored && record.uid != 0 && folder.ClaimUid(record.uidValidity, record.uid)) {
        Found(item, record.uid);
        return;
    }
    if (stored && (record.uid == 0 || record.uidValidity != folder.UidValidity())) {
        if (const std::optional<std::uint32_t> uid = folder.ClaimOfItsSize(item.fingerprint)) {
            Found(item, *uid);
            return;
        }
    }
    item.looked.clear();
    item.step = folder.Candidates(item.fingerprint).empty() ? Step::Ready : Step::Lookup;
}

void FolderWorker::LookAtNextCandidate(Item& item) {
    FolderInventory& folder = folders_[item.Folder()];
    std::vector<std::uint32_t> candidates = folder.Candidates(item.fingerprint);
    std::erase_if(candidates, [&](std::uint32_t uid) {
        return std::find(item.looked.begin(), item.looked.end(), uid) != item.looked.end();
    });
    // Winding up, no new command is started.
    if (candidates.empty() || winding_) {
        item.step = Step::Ready;
        return;
    }
    const std::uint32_t uid = candidates.front();
    const std::size_t size = std::max<std::size_t>(item.fingerprint.size, folder.SizeOf(uid));
    const std::size_t lookups = lookingAt_.size();
    if (item.Folder() != examined_ || lookups >= kMostLookups ||
        (lookups > 0 && lookups * size > kMostLookupBytes))
        return;  // later, from Check
    folder.Reserve(uid);
    item.candidate = uid;
    lookingAt_.insert(uid);
    session_->Start(Command("UID FETCH " + std::to_string(uid) + " (BODY.PEEK[])").Expecting(size + 4096),
                    [this, &item, uid](Completion fetched) { Compared(item, uid, fetched); });
}

void FolderWorker::Compared(Item& item, std::uint32_t uid, const Completion& fetched) {
    lookingAt_.erase(uid);
    auto bytes = fetched_.extract(uid);
    item.candidate.reset();
    FolderInventory& folder = folders_[item.Folder()];
    if (item.done) {
        folder.Release(uid);
        return;
    }
    const bool same = fetched.Ok() && !bytes.empty() && bytes.mapped() == item.Content();
    if (same) {
        folder.Claim(uid);
        Found(item, uid);
        return;
    }
    folder.Release(uid);
    item.looked.push_back(uid);
    LookAtNextCandidate(item);
}

void FolderWorker::Found(Item& item, std::uint32_t uid) {
    const FolderInventory& folder = folders_[item.Folder()];
    const UploadJournal::Record record = context_.journal.RecordOf(item.key);
    if (record.state != UploadJournal::State::Stored || record.uid != uid ||
        record.uidValidity != folder.UidValidity()) {
        context_.journal.RecordStored(item.key, item.fingerprint, folder.UidValidity(), uid);
    }
    // Found is no progress of the connection: a server that breaks every
    // APPEND after it stored the message would renew the budget for ever.
    context_.board.CountFound();
    Complete(item, Stored(item.bytes->prepared, context_.options.digests));
}

std::optional<std::uint64_t> FolderWorker::LimitFor(const std::string& folder) const {
    std::optional<std::uint64_t> limit = session_->AppendLimit();
    if (const auto at = folders_.find(folder); at != folders_.end() && at->second.AppendLimit()) {
        limit = std::min(limit.value_or(*at->second.AppendLimit()), *at->second.AppendLimit());
    }
    return limit;
}

// With MULTIAPPEND one command at a time: a batch that the server refuses
// is sent again message by message, and a batch sent after it would be
// stored before them, out of order. Single APPENDs are pipelined: a refused
// one leaves the order of the others as it was. The journal records every
// message of the commands started here at once, on the disk before any of
// their bytes go out.
void FolderWorker::SendReady() {
    const bool batches =
        context_.options.multiAppend && session_->Has("MULTIAPPEND") && session_->Has("LITERAL+");
    if (batches && AnySent()) return;
    std::vector<std::shared_ptr<Batch>> started;
    for (auto at = items_.begin(); at != items_.end(); ++at) {
        if (at->done || at->step == Step::Sent) continue;
        if (at->step != Step::Ready) break;  // looked for first, in order
        const std::optional<std::uint64_t> limit = LimitFor(at->Folder());
        const auto tooLarge = [&](const Item& item) { return limit && item.Content().size() > *limit; };
        // What the server says it will not take is not sent at all.
        if (tooLarge(*at)) {
            Complete(*at, Refused("The message is larger than the server takes (" + std::to_string(*limit) +
                                      " bytes)",
                                  at->bytes->prepared));
            continue;
        }
        // The batch: this message and the ready ones after it in the folder.
        auto batch = std::make_shared<Batch>(Batch{&*at});
        std::size_t bytes = at->Content().size();
        if (batches && !at->alone) {
            for (auto next = std::next(at);
                 next != items_.end() && !next->done && next->step == Step::Ready && !next->alone &&
                 next->Folder() == at->Folder() && !tooLarge(*next) &&
                 batch->size() < context_.options.batchMessages &&
                 bytes + next->Content().size() <= context_.options.batchBytes;
                 ++next) {
                bytes += next->Content().size();
                batch->push_back(&*next);
            }
        }
        for (Item* item : *batch) {
            item->step = Step::Sent;
            item->cutShort = false;
        }
        at = std::prev(std::next(at, static_cast<std::ptrdiff_t>(batch->size())));
        started.push_back(std::move(batch));
        if (batches) break;
    }
    if (started.empty()) return;
    std::vector<std::pair<MessageKey, Fingerprint>> records;
    for (const auto& batch : started) {
        for (const Item* item : *batch) records.emplace_back(item->key, item->fingerprint);
    }
    context_.journal.RecordSending(records);
    for (const std::shared_ptr<Batch>& batch : started) {
        std::vector<AppendedMessage> messages;
        for (const Item* item : *batch)
            messages.push_back({item->Content(), item->bytes, item->internalDate});
        const std::string tag =
            session_->Start(AppendCommand(batch->front()->Folder(), messages),
                            [this, batch](Completion completion) { Appended(batch, completion); });
        for (Item* item : *batch) item->tag = tag;
    }
}

void FolderWorker::Appended(const std::shared_ptr<Batch>& batch, const Completion& completion) {
    if (completion.Ok()) {
        // UIDs only from a server that promises them.
        const std::optional<AppendUids> uids =
            session_->Has("UIDPLUS") ? ParseAppendUid(completion.tagged.code, batch->size()) : std::nullopt;
        for (std::size_t k = 0; k < batch->size(); ++k) {
            Item& item = *(*batch)[k];
            const std::uint32_t uidValidity = uids ? uids->uidValidity : 0;
            const std::uint32_t uid = uids ? uids->uids[k] : 0;
            context_.journal.RecordStored(item.key, item.fingerprint, uidValidity, uid);
            folders_[item.Folder()].Appended(uidValidity, uid, item.fingerprint);
            context_.board.CountAppended();
            Complete(item, Stored(item.bytes->prepared, context_.options.digests));
        }
        context_.retries.Progressed();
        return;
    }
    if (CodeIs(completion.tagged, "OVERQUOTA")) {
        const std::exception_ptr full = std::make_exception_ptr(Error(
            "The account " + context_.account.Name() + " is full: the server refused a message with \"" +
            ServerText(completion.tagged) + "\". What it stored is kept (the journal \"" +
            context_.journal.Path() +
            "\" records it); make room in the account (or ask for more), then run the same command again to "
            "upload the rest"));
        context_.board.EndUpload(full);
        std::rethrow_exception(full);
    }
    if (batch->size() > 1) {
        // A refused MULTIAPPEND stores none of its messages: each goes again
        // alone, so that only the one the server refuses is refused.
        for (Item* item : *batch) {
            item->step = Step::Ready;
            item->alone = true;
        }
        return;
    }
    // The session sends what is left of its bytes, which it keeps meanwhile.
    Item& item = *batch->front();
    Complete(item, Refused("The server refused the message: " + ServerText(completion.tagged),
                           item.bytes->prepared));
}

void FolderWorker::Pump() {
    if (AnyOutstanding()) session_->Progress(milliseconds(50));
}

void FolderWorker::Complete(Item& item, Delivery delivery) {
    if (item.done) return;
    item.done = true;
    context_.board.Complete(*item.job, std::move(delivery));
    const std::lock_guard lock(mutex_);
    --load_;
}

void FolderWorker::FailAll(const std::exception_ptr& failure) {
    failure_ = failure;
    winding_ = true;
    // First: what is on its way goes, and what the server confirms
    // meanwhile counts.
    if (session_) session_->Logout();
    session_.reset();
    for (Item& item : items_) {
        if (!item.done) Complete(item, Failed(failure));
    }
    items_.clear();
}

void FolderWorker::Abandoned() {
    // What was sent may still be confirmed; what was not is dropped, once
    // no command refers to it any more.
    winding_ = true;
    if (session_ && AnySent()) {
        for (Item& item : items_) {
            if (item.step != Step::Sent) item.done = true;
        }
        session_->SetResponseTimeout(kAbandonWait);
        try {
            while (AnySent()) session_->Progress(milliseconds(200));
        } catch (const Error&) {
            // Left in doubt: the journal has them as sending.
        }
    }
    session_.reset();
    items_.clear();
}

bool FolderWorker::AnySent() const {
    return std::any_of(items_.begin(), items_.end(),
                       [](const Item& item) { return !item.done && item.step == Step::Sent; });
}

bool FolderWorker::AnyOutstanding() const { return !lookingAt_.empty() || AnySent(); }

}  // namespace qb::imap
