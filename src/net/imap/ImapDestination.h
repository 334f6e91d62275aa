// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imap/FolderNames.h"
#include "imap/FolderWorker.h"
#include "imap/ImapAccount.h"
#include "imap/ImapSession.h"
#include "imap/RetryBudget.h"
#include "imap/UploadJob.h"
#include "imap/UploadJournal.h"
#include "imap/UploadOptions.h"
#include "output/Destination.h"

namespace qb {
class FileSystem;
class StoreLayout;
}  // namespace qb

namespace qb::imap {

// The messages of a run uploaded into an IMAP account: each mailbox into its
// folder (FolderNames: made and subscribed when missing), each message
// appended with \Seen and the date of its Date field, exactly once over any
// number of runs: what a folder holds is checked before anything goes into
// it (the journal says where to look and what for), so that a message is
// not sent again when its copy is there, and is sent when the journal counts
// it but the server no longer has it, also with a new or second journal. One
// connection (made at the first BeginMailbox, on the run's thread) asks for
// the folders; up to `options.connections` more append, each on its own
// thread, each folder on one of them. The connections read attachments side
// by side, so the destination lets `files` share reads.
//
// A login refused or a certificate not trusted throws Error from
// BeginMailbox, before anything is stored; a message the server refuses is
// Refused; a connection lost is made again within the upload's retry
// budget, after which the messages of its folders are Failed; a full
// account fails every message left. Finish and Abandon say how many were on
// the server already and how many this upload added (options.notify).
// Abandon keeps what the server confirmed (recorded in the journal, so that
// no later run sends it again): an upload cannot take mail back from an
// account without deleting from it.
class ImapDestination final : public Destination {
public:
    // Everything given must outlive the object.
    ImapDestination(const ImapAccount& account, const UploadOptions& options, UploadJournal& journal,
                    const StoreLayout& store, FileSystem& files);
    ~ImapDestination() override;
    ImapDestination(const ImapDestination&) = delete;
    ImapDestination& operator=(const ImapDestination&) = delete;

    std::optional<std::string> BeginMailbox(const std::string& mailbox) override;
    bool HasRoomFor(std::size_t size) const override;
    void Submit(OutgoingMessage message) override;
    std::optional<Delivery> TakeCompleted(bool wait) override;
    void Finish() override;
    void Abandon() noexcept override;

private:
    struct Folder {
        std::string name;     // as the server has it; empty when refused
        std::string refusal;  // the error line, when refused
        FolderWorker* worker = nullptr;
    };

    // Runs a command on the asking connection, made again when it was lost.
    Completion Ask(const std::function<Command()>& command);
    void EnsureSession();
    void Start();
    std::optional<FolderNames::Named> NameOf(const std::string& mailbox);
    std::string MakeFolder(const std::string& name);
    FolderWorker& WorkerForNewFolder();
    void StopWorkers(bool abandon) noexcept;
    void Tell(const std::string& line) const;
    void TellCounts() const;

    const ImapAccount& account_;
    const UploadOptions& options_;
    UploadJournal& journal_;
    UploadBoard board_;
    RetryBudget retries_;
    UploadContext context_;

    // The run's thread alone.
    std::unique_ptr<ImapSession> session_;
    std::string lostBecause_;
    std::optional<FolderNames> names_;       // once the delimiter is known
    std::map<std::string, Folder> folders_;  // by mailbox name
    Folder* current_ = nullptr;
    bool closed_ = false;
    std::vector<std::unique_ptr<FolderWorker>> workers_;  // last: they use the rest
};

}  // namespace qb::imap
