// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "convert/PreparedMessage.h"
#include "imap/ImapAccount.h"
#include "imap/ImapSession.h"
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
};

// One connection of an upload, on a thread of its own, appending the jobs
// of the folders given to it in the order they come: a folder is worked by
// one connection only, so that its messages get their UIDs in order. Each
// job is prepared here (its attachments read: the store's files are opened
// for shared reading by the destination), skipped when the journal has it
// stored, looked up on the server when the journal has it in flight, else
// appended, pipelined; its outcome goes to the board. A lost connection is
// made again (what was in flight is looked up first); when that fails, or
// anything else goes wrong, every job of the connection fails with the
// error.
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
    //   from      event                                    to
    //   (taken)   the journal has it as sending             InDoubt
    //   (taken)   the journal has it not at all             Ready
    //   Ready     larger than the server takes              done: Refused
    //   Ready     its APPEND is started                     Sent
    //   Sent      OK                                        done: Stored
    //   Sent      NO, to a batch of several                 Ready, alone
    //   Sent      NO, to it alone                           done: Refused
    //   Sent      the connection is lost                    InDoubt
    //   InDoubt   found on the server                       done: Stored
    //   InDoubt   not found                                 Ready
    //   any       the connection is beyond repair           done: Failed
    enum class Step {
        Ready,    // to be sent
        Sent,     // in an APPEND that the server has not answered
        InDoubt,  // sent once, its answer lost: looked up before it goes again
    };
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
        std::optional<std::string> messageId;
        Fingerprint fingerprint;
        Step step = Step::Ready;
        std::string tag;
        bool alone = false;  // refused in a batch: sent again by itself
        std::string_view Content() const { return bytes->prepared.Content(); }
    };

    void Main() noexcept;
    // Takes the queued jobs, waiting for some when `wait`; false when the
    // thread should end.
    bool TakeQueued(bool wait);
    void Classify(std::shared_ptr<UploadJob> job);
    void Work();
    void Connect();
    void ResolveInDoubt();
    void SendReady();
    void Pump();
    void Finished(std::string_view tag, const Completion& completion);
    void Complete(Item& item, Delivery delivery);
    void FailAll(const std::exception_ptr& failure);
    void Abandoned();
    // Waits for `delay`; false when the upload is stopped or abandoned
    // meanwhile.
    bool PauseUnlessStoppedOrAbandoned(std::chrono::milliseconds delay);
    bool AnySent() const;

    const UploadContext context_;

    // The worker's thread alone.
    std::unique_ptr<ImapSession> session_;
    std::string lostBecause_;     // why the connection was lost, until made again
    std::string examined_;        // the folder examined for look-ups, "" when none
    std::deque<Item> items_;      // in the order of the jobs
    std::exception_ptr failure_;  // set: the connection is done for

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
