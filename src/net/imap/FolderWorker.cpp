// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/FolderWorker.h"

#include <algorithm>
#include <utility>

#include "common/Error.h"
#include "common/ErrorText.h"
#include "imap/AppendCommand.h"
#include "imap/ConnectionLost.h"
#include "imap/ImapValues.h"
#include "imap/MessageFacts.h"
#include "imap/Reconnect.h"

namespace qb::imap {
namespace {

using std::chrono::milliseconds;

// How long an abandoned upload waits for the messages in flight.
constexpr milliseconds kAbandonWait{10000};

// What a message's outcome tells of its attachments, for the run's account.
void NoteAttachments(Delivery& delivery, const PreparedMessage& prepared) {
    delivery.placeholderLines = prepared.PlaceholderLines();
    delivery.missingAttachments = prepared.MissingAttachments();
}

Delivery Stored(const PreparedMessage& prepared) {
    Delivery delivery;
    NoteAttachments(delivery, prepared);
    return delivery;
}

Delivery Failed(std::exception_ptr failure) {
    Delivery delivery;
    delivery.outcome = Delivery::Outcome::Failed;
    delivery.failure = std::move(failure);
    return delivery;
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
            // What was in flight may or may not have reached the server.
            lostBecause_ = lost.message();
            session_.reset();
            for (Item& item : items_) {
                if (item.step == Step::Sent) item.step = Step::InDoubt;
            }
        } catch (...) {
            FailAll(std::current_exception());
        }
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
    for (std::shared_ptr<UploadJob>& job : taken) Classify(std::move(job));
    return true;
}

void FolderWorker::Classify(std::shared_ptr<UploadJob> job) {
    OutgoingMessage& message = job->message;
    MessageKey key{message.mailbox, message.number, HashOf(message.text.view())};
    const UploadJournal::State state = context_.journal.StateOf(key);
    Item item;
    item.job = std::move(job);
    item.key = std::move(key);
    if (failure_) {
        Complete(item, Failed(failure_));
        return;
    }
    // Prepared also when it is stored already, so that the run's account of
    // attachments is the same whichever run uploaded it.
    try {
        item.bytes = std::make_shared<const Bytes>(std::move(message.text), context_.store, context_.files);
        // With its attachments put in, a message may hold more than it did.
        const Bytes& bytes = *item.bytes;
        context_.board.Hold(*item.job,
                            bytes.text.size() + (bytes.prepared.Content().data() == bytes.text.view().data()
                                                     ? 0
                                                     : bytes.prepared.Content().size()));
    } catch (...) {
        Complete(item, Failed(std::current_exception()));
        return;
    }
    if (state == UploadJournal::State::Stored) {
        Complete(item, Stored(item.bytes->prepared));
        return;
    }
    MessageFacts facts = FactsOf(item.Content());
    item.internalDate = std::move(facts.internalDate);
    item.messageId = std::move(facts.messageId);
    item.fingerprint = {item.Content().size(), item.messageId ? HashOf(*item.messageId) : 0};
    item.step = state == UploadJournal::State::Sending ? Step::InDoubt : Step::Ready;
    items_.push_back(std::move(item));
}

void FolderWorker::Work() {
    if (!session_) Connect();
    if (!AnySent()) ResolveInDoubt();
    SendReady();
    Pump();
}

void FolderWorker::Connect() {
    // A worker's first connection follows the one that asked for the
    // folders, which logged in: its failure is as good as a lost one.
    const std::string because =
        lostBecause_.empty() ? "No connection to " + context_.account.endpoint.host : lostBecause_;
    session_ = OpenSession(context_.account, context_.options, because, context_.journal.Path(),
                           [this](milliseconds delay) { return PauseUnlessStoppedOrAbandoned(delay); });
    lostBecause_.clear();
    examined_.clear();
}

bool FolderWorker::AnySent() const {
    return std::any_of(items_.begin(), items_.end(),
                       [](const Item& item) { return item.step == Step::Sent; });
}

// A message that may be on the server already is there when the folder
// holds more messages like it (size and Message-ID) than the journal
// records as stored: counting, not matching, keeps two different messages
// with one Message-ID apart, and copies of one message too.
void FolderWorker::ResolveInDoubt() {
    std::int64_t lastSent = 0;
    for (const Item& item : items_) {
        if (item.step == Step::InDoubt) lastSent = std::max(lastSent, context_.journal.SentAt(item.key));
    }
    const auto settled = std::chrono::system_clock::time_point(std::chrono::seconds(lastSent)) +
                         context_.options.inDoubtSettle;
    const auto now = std::chrono::system_clock::now();
    if (lastSent > 0 && now < settled &&
        !PauseUnlessStoppedOrAbandoned(std::chrono::duration_cast<milliseconds>(settled - now))) {
        throw Error("The upload was stopped");
    }
    for (auto at = items_.begin(); at != items_.end();) {
        Item& item = *at;
        if (item.step != Step::InDoubt) {
            ++at;
            continue;
        }
        if (examined_ != item.job->folder) {
            const Completion examined = session_->Run(Command("EXAMINE ").String(item.job->folder));
            if (!examined.Ok()) {
                // No such folder (yet): nothing of it is there.
                item.step = Step::Ready;
                ++at;
                continue;
            }
            examined_ = item.job->folder;
        }
        const Completion search = session_->Run(SearchCommand(item.fingerprint.size, item.messageId));
        if (!search.Ok()) {
            throw Error(
                "The server " + context_.account.endpoint.host +
                " refused to search for a message that may have been uploaded: " + ServerText(search.tagged));
        }
        int found = 0;
        for (const Response& response : search.untagged) {
            if (response.text == "SEARCH") found += static_cast<int>(ParseValues(response.data).size());
        }
        if (found > context_.journal.StoredCount(item.key.mailbox, item.fingerprint)) {
            context_.journal.RecordStored(item.key, item.fingerprint, 0, 0);
            Complete(item, Stored(item.bytes->prepared));
            at = items_.erase(at);
        } else {
            item.step = Step::Ready;
            ++at;
        }
    }
    // The folders examined stay as they are; appending needs none selected.
}

// With MULTIAPPEND one command at a time: a batch that the server refuses
// is sent again message by message, and a batch sent after it would be
// stored before them, out of order. Single APPENDs are pipelined: a refused
// one leaves the order of the others as it was.
void FolderWorker::SendReady() {
    const bool batches =
        context_.options.multiAppend && session_->Has("MULTIAPPEND") && session_->Has("LITERAL+");
    if (batches && AnySent()) return;
    for (auto at = items_.begin(); at != items_.end();) {
        if (at->step == Step::InDoubt) return;  // looked up first, once nothing is in flight
        if (at->step != Step::Ready) {
            ++at;
            continue;
        }
        // What the server says it will not take is not sent at all.
        if (const std::optional<std::uint64_t> limit = session_->AppendLimit();
            limit && at->Content().size() > *limit) {
            Delivery refused;
            refused.outcome = Delivery::Outcome::Refused;
            refused.refusal =
                "The message is larger than the server takes (" + std::to_string(*limit) + " bytes)";
            NoteAttachments(refused, at->bytes->prepared);
            Complete(*at, std::move(refused));
            at = items_.erase(at);
            continue;
        }
        // The batch: this message and the ready ones after it in the folder.
        auto end = std::next(at);
        std::size_t bytes = at->Content().size();
        if (batches && !at->alone) {
            while (end != items_.end() && end->step == Step::Ready && !end->alone &&
                   end->job->folder == at->job->folder &&
                   static_cast<std::size_t>(end - at) < context_.options.batchMessages &&
                   bytes + end->Content().size() <= context_.options.batchBytes) {
                bytes += end->Content().size();
                ++end;
            }
        }
        std::vector<std::pair<MessageKey, Fingerprint>> records;
        std::vector<AppendedMessage> messages;
        for (auto item = at; item != end; ++item) {
            records.emplace_back(item->key, item->fingerprint);
            messages.push_back({item->Content(), item->bytes, item->internalDate});
        }
        context_.journal.RecordSending(records);
        const std::string tag = session_->Start(AppendCommand(at->job->folder, messages));
        for (auto item = at; item != end; ++item) {
            item->step = Step::Sent;
            item->tag = tag;
        }
        if (batches) return;
        at = end;
    }
}

void FolderWorker::Pump() {
    if (!AnySent()) return;
    for (const Completion& completion : session_->Progress(milliseconds(50))) {
        Finished(completion.tagged.tag, completion);
    }
}

void FolderWorker::Finished(std::string_view tag, const Completion& completion) {
    const auto first =
        std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.tag == tag; });
    if (first == items_.end()) return;  // an EXAMINE or SEARCH
    auto end = first;
    while (end != items_.end() && end->tag == tag) ++end;
    const auto count = static_cast<std::size_t>(end - first);

    if (completion.Ok()) {
        const std::optional<AppendUids> uids = ParseAppendUid(completion.tagged.code, count);
        std::size_t k = 0;
        for (auto item = first; item != end; ++item, ++k) {
            context_.journal.RecordStored(item->key, item->fingerprint, uids ? uids->uidValidity : 0,
                                          uids ? uids->uids[k] : 0);
            Complete(*item, Stored(item->bytes->prepared));
        }
        items_.erase(first, end);
        return;
    }
    if (count > 1) {
        // A refused MULTIAPPEND stores none of its messages: each goes again
        // alone, so that only the one the server refuses is refused.
        for (auto item = first; item != end; ++item) {
            item->step = Step::Ready;
            item->alone = true;
            item->tag.clear();
        }
        return;
    }
    // The session sends what is left of its bytes, which it keeps meanwhile.
    Delivery refused;
    refused.outcome = Delivery::Outcome::Refused;
    refused.refusal = "The server refused the message: " + ServerText(completion.tagged);
    NoteAttachments(refused, first->bytes->prepared);
    Complete(*first, std::move(refused));
    items_.erase(first);
}

void FolderWorker::Complete(Item& item, Delivery delivery) {
    context_.board.Complete(*item.job, std::move(delivery));
    const std::lock_guard lock(mutex_);
    --load_;
}

void FolderWorker::FailAll(const std::exception_ptr& failure) {
    failure_ = failure;
    // First, while the messages' bytes still live: what is on its way goes.
    if (session_) session_->Logout();
    session_.reset();
    for (Item& item : items_) Complete(item, Failed(failure));
    items_.clear();
}

void FolderWorker::Abandoned() {
    // What was sent may still be confirmed; what was not is dropped.
    std::erase_if(items_, [](const Item& item) { return item.step != Step::Sent; });
    if (session_ && !items_.empty()) {
        session_->SetResponseTimeout(kAbandonWait);
        try {
            while (AnySent()) Pump();
        } catch (const Error&) {
            // Left in doubt: the journal has them as sending.
        }
    }
    items_.clear();
}

}  // namespace qb::imap
