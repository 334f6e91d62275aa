// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/FolderFetcher.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "imap/ConnectionLost.h"
#include "imap/FetchedMessage.h"
#include "imap/ImapSession.h"
#include "imap/Reconnect.h"
#include "imap/RetryBudget.h"

namespace qb::imap {
namespace {

using std::chrono::milliseconds;

// A batch holds this many messages or bytes at the most (one message at
// least): enough that a round trip carries much, few enough that a lost
// connection costs little.
constexpr std::size_t kBatchMessages = 64;
constexpr std::uint64_t kBatchBytes = std::uint64_t{4} << 20;
// Batches a connection has asked for and not yet got whole.
constexpr std::size_t kBatchesInFlight = 2;
// Messages listed by one FETCH at the most.
constexpr std::uint32_t kListedPerFetch = 5000;

struct Batch {
    std::size_t folder = 0;
    std::size_t first = 0;  // the place of its first message
    std::size_t end = 0;    // and past its last
    std::uint64_t bytes = 0;
};

// The batches not yet fetched, shared by the connections.
class Work {
public:
    explicit Work(std::deque<Batch> batches) : batches_(std::move(batches)) {}

    // The next batch; with `folder`, only when it is one of that folder.
    std::optional<Batch> Next(std::optional<std::size_t> folder) {
        const std::lock_guard lock(mutex_);
        if (failure_ || batches_.empty()) return std::nullopt;
        if (folder && batches_.front().folder != *folder) return std::nullopt;
        Batch batch = batches_.front();
        batches_.pop_front();
        return batch;
    }
    // A lost connection's batches go to whichever connection comes next.
    void Return(const std::deque<Batch>& batches) {
        const std::lock_guard lock(mutex_);
        batches_.insert(batches_.begin(), batches.begin(), batches.end());
    }
    void Fail(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::move(failure);
    }
    std::exception_ptr Failure() {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    std::mutex mutex_;
    std::deque<Batch> batches_;
    std::exception_ptr failure_;
};

std::optional<std::uint32_t> NumberAfter(std::string_view text, std::string_view name) {
    if (text.size() <= name.size() || UpperAscii(text.substr(0, name.size())) != name) return std::nullopt;
    text.remove_prefix(name.size());
    std::uint32_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
    return value;
}

FolderFetcher::Folder List(ImapSession& session, const std::string& name) {
    FolderFetcher::Folder folder;
    const Completion examined = session.Run(Command("EXAMINE ").String(name));
    if (!examined.Ok()) return folder;
    folder.exists = true;
    std::uint32_t exists = 0;
    for (const Response& response : examined.untagged) {
        if (response.status == "OK") {
            if (const auto value = NumberAfter(response.code, "UIDVALIDITY ")) folder.uidValidity = *value;
        } else if (response.text == "EXISTS" && response.number) {
            exists = *response.number;
        }
    }
    std::vector<std::pair<std::uint32_t, std::uint64_t>> listed;
    for (std::uint32_t first = 1; first <= exists; first += kListedPerFetch) {
        const std::uint32_t last = std::min(exists, first + kListedPerFetch - 1);
        const Completion fetched = session.Run(
            Command("FETCH " + std::to_string(first) + ":" + std::to_string(last) + " (UID RFC822.SIZE)"));
        for (const Response& response : fetched.untagged) {
            if (response.text != "FETCH") continue;
            const FetchedMessage message = ParseFetched(response);
            if (message.uid && message.size) listed.emplace_back(*message.uid, *message.size);
        }
    }
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 listed.end());
    for (const auto& [uid, size] : listed) {
        folder.uids.push_back(uid);
        folder.sizes.push_back(size);
    }
    return folder;
}

std::deque<Batch> BatchesOf(const std::vector<FolderFetcher::Folder>& folders) {
    std::deque<Batch> batches;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const FolderFetcher::Folder& folder = folders[f];
        for (std::size_t at = 0; at < folder.uids.size();) {
            Batch batch{f, at, at, 0};
            while (batch.end < folder.uids.size() && batch.end - batch.first < kBatchMessages &&
                   (batch.end == batch.first || batch.bytes + folder.sizes[batch.end] <= kBatchBytes)) {
                batch.bytes += folder.sizes[batch.end];
                ++batch.end;
            }
            batches.push_back(batch);
            at = batch.end;
        }
    }
    return batches;
}

// "4:9,12,15:16": the batch's UIDs as a set, runs as ranges.
std::string UidSet(const std::vector<std::uint32_t>& uids, const Batch& batch) {
    std::string set;
    for (std::size_t at = batch.first; at < batch.end;) {
        std::size_t last = at;
        while (last + 1 < batch.end && uids[last + 1] == uids[last] + 1) ++last;
        if (!set.empty()) set += ',';
        set += std::to_string(uids[at]);
        if (last > at) set += ':' + std::to_string(uids[last]);
        at = last + 1;
    }
    return set;
}

// One connection's share: batches taken from the work, fetched two at a
// time, until none is left.
class Fetching {
public:
    Fetching(const ImapAccount& account, const UploadOptions& options, const std::vector<std::string>& names,
             const std::vector<FolderFetcher::Folder>& folders, const FolderFetcher::Take& take, Work& work,
             RetryBudget& retries)
        : account_(account),
          options_(options),
          names_(names),
          folders_(folders),
          take_(take),
          work_(work),
          retries_(retries) {}

    void Run(std::unique_ptr<ImapSession> session) noexcept {
        session_ = std::move(session);
        if (session_) Watch();
        for (;;) {
            try {
                if (!Turn()) break;
            } catch (const ConnectionLost& lost) {
                work_.Return(inFlight_);
                inFlight_.clear();
                examined_.reset();
                session_.reset();
                lostBecause_ = lost.message();
            } catch (...) {
                work_.Fail(std::current_exception());
                break;
            }
        }
        if (session_) session_->Logout();
    }

private:
    // False once nothing is left to do.
    bool Turn() {
        if (work_.Failure()) return false;
        if (!session_) Connect();
        while (inFlight_.size() < kBatchesInFlight) {
            // A FETCH response names its message by UID alone, and it may be
            // taken before the completion of the batch ahead of it: the
            // batches in flight together are of one folder, whose UIDs tell
            // its messages apart.
            const std::optional<std::size_t> folder =
                inFlight_.empty() ? std::nullopt : std::optional(inFlight_.back().folder);
            const std::optional<Batch> batch = work_.Next(folder);
            if (!batch) break;
            Ask(*batch);
        }
        if (inFlight_.empty()) return false;
        session_->Progress(milliseconds(200));
        return true;
    }

    void Connect() {
        if (lostBecause_.empty()) {
            try {
                session_ = OpenImapSession(account_, options_.connect, options_.responseTimeout);
                Watch();
                return;
            } catch (const ConnectionLost& lost) {
                lostBecause_ = lost.message();
            }
        }
        const std::string noJournal;
        const Reconnecting how{retries_,
                               [this](milliseconds delay) { return PauseUnlessStopped(options_, delay); },
                               nullptr, noJournal};
        session_ = OpenSession(account_, options_, lostBecause_, how);
        lostBecause_.clear();
        Watch();
    }

    void Watch() {
        session_->TakeUntagged([this](Response& response) { return Took(response); });
    }

    // The folder is examined ahead of the fetch on the same connection: the
    // server answers in order, so the fetch reads that folder.
    void Ask(const Batch& batch) {
        if (!session_) return;
        if (examined_ != batch.folder) {
            session_->Start(Command("EXAMINE ").String(names_[batch.folder]), nullptr);
            examined_ = batch.folder;
        }
        const std::vector<std::uint32_t>& uids = folders_[batch.folder].uids;
        inFlight_.push_back(batch);
        session_->Start(
            Command("UID FETCH " + UidSet(uids, batch) + " (BODY.PEEK[])")
                .Expecting(static_cast<std::size_t>(batch.bytes) + (batch.end - batch.first) * 1024),
            [this](Completion) {
                // Messages it did not bring were expunged meanwhile.
                inFlight_.pop_front();
                retries_.Progressed();
            });
    }

    // A message of a batch in flight, the oldest first: each brings its
    // messages before it completes.
    bool Took(Response& response) {
        if (response.text != "FETCH" || response.data.find("BODY[]") == std::string::npos) return false;
        FetchedMessage message = ParseFetched(response);
        if (!message.uid || !message.body) return false;
        for (const Batch& batch : inFlight_) {
            const std::vector<std::uint32_t>& uids = folders_[batch.folder].uids;
            const auto begin = uids.begin() + static_cast<std::ptrdiff_t>(batch.first);
            const auto end = uids.begin() + static_cast<std::ptrdiff_t>(batch.end);
            const auto at = std::lower_bound(begin, end, *message.uid);
            if (at == end || *at != *message.uid) continue;
            take_(batch.folder, static_cast<std::size_t>(at - uids.begin()), *message.body);
            return true;
        }
        return false;
    }

    const ImapAccount& account_;
    const UploadOptions& options_;
    const std::vector<std::string>& names_;
    const std::vector<FolderFetcher::Folder>& folders_;
    const FolderFetcher::Take& take_;
    Work& work_;
    RetryBudget& retries_;

    std::unique_ptr<ImapSession> session_;
    std::string lostBecause_;
    std::optional<std::size_t> examined_;
    std::deque<Batch> inFlight_;
};

}  // namespace

FolderFetcher::FolderFetcher(const ImapAccount& account, const UploadOptions& options)
    : account_(account), options_(options) {}

std::vector<FolderFetcher::Folder> FolderFetcher::Read(const std::vector<std::string>& names,
                                                       const Take& take) {
    std::unique_ptr<ImapSession> first =
        OpenImapSession(account_, options_.connect, options_.responseTimeout);
    std::vector<Folder> folders;
    for (const std::string& name : names) folders.push_back(List(*first, name));
    Work work(BatchesOf(folders));
    RetryBudget retries(options_.reconnectTries);
    const std::size_t connections = std::max(1, options_.connections);
    std::vector<std::unique_ptr<Fetching>> shares;
    for (std::size_t k = 0; k < connections; ++k)
        shares.push_back(std::make_unique<Fetching>(account_, options_, names, folders, take, work, retries));
    {
        // The first connection goes on with the listing's session; each
        // other makes its own.
        std::vector<std::jthread> threads;
        for (std::size_t k = 1; k < connections; ++k)
            threads.emplace_back([&share = *shares[k]] { share.Run(nullptr); });
        shares[0]->Run(std::move(first));
    }
    if (const std::exception_ptr failure = work.Failure()) std::rethrow_exception(failure);
    return folders;
}

}  // namespace qb::imap
