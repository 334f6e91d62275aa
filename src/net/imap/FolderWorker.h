// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "convert/PreparedMessage.h"
#include "imap/FolderInventory.h"
#include "imap/ImapAccount.h"
#include "imap/ImapSession.h"
#include "imap/RetryBudget.h"
#include "imap/UploadJob.h"
#include "imap/UploadJournal.h"
#include "imap/UploadOptions.h"

namespace qb {
class FileSystem;
class StoreLayout;
}  // namespace qb

namespace qb::imap {

// What the connections of one upload share; it outlives them.
struct UploadContext {
    const ImapAccount& account;
    const UploadOptions& options;
    UploadJournal& journal;
    const StoreLayout& store;
    FileSystem& files;
    UploadBoard& board;
    RetryBudget& retries;
};

// One connection of an upload, on a thread of its own, appending the jobs
// of the folders given to it in the order they come: a folder is worked by
// one connection only, so that its messages get their UIDs in order. Each
// job is prepared here (its attachments read: the store's files are opened
// for shared reading by the destination), then checked against what its
// folder held before the upload (FolderInventory): a message whose copy is
// there is not sent again, whatever the journal says, and one the journal
// counts that is not there is. The rest are appended, pipelined, their
// outcomes posted to the board. A lost connection is made again with the
// upload's retry budget; what was in flight is looked for before it goes
// again, then sent message by message. When that fails, or anything else
// goes wrong, every job of the connection fails with the error; a full
// account ([OVERQUOTA]) ends the whole upload.
class FolderWorker {
public:
    explicit FolderWorker(UploadContext context);
    // Abandons what is left and waits for the thread.
    ~FolderWorker();
    FolderWorker(const FolderWorker&) = delete;
    FolderWorker& operator=(const FolderWorker&) = delete;

    void Add(std::shared_ptr<UploadJob> job);
    // Jobs waiting or in the connection.
    std::size_t Load() const;
    // Lets the thread end once every job is done, when it logs out. With
    // `abandon`, the jobs not sent yet are dropped, the ones in flight given
    // a few seconds to be confirmed (and recorded).
    void RequestStop(bool abandon) noexcept;
    // Waits for the thread to end.
    void Join() noexcept;

private:
    // Where a message that the worker holds stands, and what moves it on
    // (done: it leaves the worker with that outcome):
    //   from       event                                         to
    //   (taken)    prepared                                      Unchecked
    //   Unchecked  its folder read; there, unclaimed:
    //                the UID the journal recorded                done: Stored (found)
    //                one like it and of its size, the journal
    //                having it stored with no UID of the folder  done: Stored (found)
    //                one like it (its Message-ID, or size)       Lookup
    //              none like it                                  Ready
    //   Lookup     a candidate's bytes are its bytes             done: Stored (found)
    //   Lookup     no candidate's are                            Ready
    //   Ready      larger than the server or folder takes        done: Refused
    //   Ready      its APPEND is started                         Sent
    //   Sent       OK                                            done: Stored
    //   Sent       NO [OVERQUOTA]                                done: Failed, the upload ends
    //   Sent       NO, to a batch of several                     Ready, alone
    //   Sent       NO, to it alone                               done: Refused
    //   Sent       the connection is lost                        Unchecked, alone
    //   Lookup     the connection is lost                        Unchecked
    //   any        the connection is beyond repair               done: Failed
    // A message Unchecked after a loss waits for the folder to be read again,
    // once the server had time to store what it received.
    enum class Step { Unchecked, Lookup, Ready, Sent };
    // A message's bytes made ready, with the bytes read that they may point
    // into; shared with the command that sends them, which may outlive the
    // item (a message refused before all of it went out).
    struct Bytes {
        Bytes(MessageBytes read, const StoreLayout& store, FileSystem& files)
            : text(std::move(read)), prepared(text.view(), store, files) {}
        MessageBytes text;
        PreparedMessage prepared;
    };
    struct Item {
        std::shared_ptr<UploadJob> job;
        MessageKey key;
        std::shared_ptr<const Bytes> bytes;
        std::optional<std::string> internalDate;
        Fingerprint fingerprint;
        Step step = Step::Unchecked;
        bool alone = false;  // sent by itself: refused in a batch, or in flight when a connection was lost
        bool done = false;   // its outcome is posted; it leaves the worker
        std::string tag;     // Sent: its APPEND's
        // Unchecked after a loss: its APPEND had not gone out whole, so the
        // server cannot be storing it still.
        bool cutShort = false;
        std::optional<std::uint32_t> candidate;  // Lookup: the server message whose bytes are fetched
        std::vector<std::uint32_t> looked;       // Lookup: the candidates that were not it
        std::string_view Content() const { return bytes->prepared.Content(); }
        const std::string& Folder() const { return job->folder; }
    };
    // The messages of one APPEND, in order.
    using Batch = std::vector<Item*>;

    void Main() noexcept;
    // Takes the queued jobs, waiting for some when `wait`; false when the
    // thread should end.
    bool TakeQueued(bool wait);
    void Take(std::shared_ptr<UploadJob> job);
    void Work();
    void Connect();
    bool TakeFetched(Response& response);
    void Examine(const std::string& folder);
    void Lost(const std::string& why);
    void Check();
    void Classify(Item& item, FolderInventory& folder);
    void LookAtNextCandidate(Item& item);
    void Compared(Item& item, std::uint32_t uid, const Completion& fetched);
    void SendReady();
    std::optional<std::uint64_t> LimitFor(const std::string& folder) const;
    void Appended(const std::shared_ptr<Batch>& batch, const Completion& completion);
    void Pump();
    void Found(Item& item, std::uint32_t uid);
    void Complete(Item& item, Delivery delivery);
    void FailAll(const std::exception_ptr& failure);
    void Abandoned();
    // Waits for `delay`; false when the upload is stopped or abandoned
    // meanwhile.
    bool PauseUnlessStoppedOrAbandoned(std::chrono::milliseconds delay);
    bool AnySent() const;
    bool AnyOutstanding() const;

    const UploadContext context_;

    // The worker's thread alone.
    std::unique_ptr<ImapSession> session_;
    std::string lostBecause_;                         // why the connection was lost, until made again
    std::list<Item> items_;                           // in the order of the jobs; stable for the commands
    std::map<std::string, FolderInventory> folders_;  // by name on the server
    // The folder the connection has examined, "" while none or while it is
    // changing: candidates are fetched by UID from it alone.
    std::string examined_;
    std::set<std::uint32_t> lookingAt_;             // candidates whose bytes are being fetched
    std::map<std::uint32_t, std::string> fetched_;  // their bytes, until their command completes
    std::exception_ptr failure_;                    // set: the connection is done for
    bool winding_ = false;                          // failing or abandoning: no new commands

    // Under the mutex.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<UploadJob>> queue_;
    std::size_t load_ = 0;
    bool stopping_ = false;
    bool abandon_ = false;
    std::thread thread_;  // last: started once the rest is made
};

}  // namespace qb::imap
