// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/ImapDestination.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "files/FileSystem.h"
#include "imap/ConnectionLost.h"
#include "imap/ImapValues.h"
#include "imap/Reconnect.h"

namespace qb::imap {

ImapDestination::ImapDestination(const ImapAccount& account, const UploadOptions& options,
                                 UploadJournal& journal, const StoreLayout& store, FileSystem& files)
    : account_(account),
      options_(options),
      journal_(journal),
      board_(options.byteBudget, options.notify),
      retries_(options.reconnectTries),
      context_{account, options, journal, store, files, board_, retries_} {
    // The connections' threads may read one attachment at the same time.
    files.ShareReads(true);
}

ImapDestination::~ImapDestination() {
    if (!closed_) Abandon();
}

void ImapDestination::Tell(const std::string& line) const {
    if (options_.notify) options_.notify(line);
}

void ImapDestination::EnsureSession() {
    if (session_) return;
    const Reconnecting how{
        retries_, [this](std::chrono::milliseconds delay) { return PauseUnlessStopped(options_, delay); },
        [this](const std::string& line) { Tell(line); }, journal_.Path()};
    session_ = OpenSession(account_, options_, lostBecause_, how);
    lostBecause_.clear();
}

Completion ImapDestination::Ask(const std::function<Command()>& command) {
    for (;;) {
        EnsureSession();
        try {
            return session_->Run(command());
        } catch (const ConnectionLost& lost) {
            // Made again within the retry budget, or OpenSession throws.
            lostBecause_ = lost.message();
            session_.reset();
        }
    }
}

// The first connection: a login refused or a certificate not trusted ends
// the run here, before anything is stored. Then every mailbox the run will
// come to is named at once, so that names that meet on the server are told
// apart before the first message goes.
void ImapDestination::Start() {
    EnsureSession();
    std::optional<char> delimiter;
    for (;;) {
        try {
            delimiter = session_->Delimiter();
            break;
        } catch (const ConnectionLost& lost) {
            lostBecause_ = lost.message();
            session_.reset();
            EnsureSession();
        }
    }
    names_.emplace(options_.prefix, delimiter);
    for (const auto& [mailbox, folder] : journal_.Folders()) names_->Keep(mailbox, folder);
    for (const std::string& mailbox : options_.mailboxes) NameOf(mailbox);
    for (const std::string& folder : names_->PrefixFolders()) {
        if (const std::string refusal = MakeFolder(folder); !refusal.empty()) {
            throw Error("The server " + account_.endpoint.host + " refused the folder \"" + folder +
                        "\": " + refusal);
        }
    }
}

std::optional<FolderNames::Named> ImapDestination::NameOf(const std::string& mailbox) {
    const bool known = journal_.FolderOf(mailbox).has_value();
    std::optional<FolderNames::Named> named = names_->FolderOf(mailbox);
    if (!named) return named;
    if (!known) {
        journal_.RecordFolder(mailbox, named->folder);
        if (named->meets) {
            Tell("The mailbox \"" + mailbox + "\" goes into the folder \"" + named->folder +
                 "\": its own name meets that of the mailbox \"" + *named->meets + "\" on the server");
        }
    }
    return named;
}

// Makes the folder when the server does not list it, and subscribes to it,
// so that mail programs show it; the server's refusal, or "".
std::string ImapDestination::MakeFolder(const std::string& name) {
    const Completion listed = Ask([&] { return Command("LIST \"\" ").String(name); });
    // "%" and "*" in a name are wildcards to LIST: only the name itself counts.
    const bool exists =
        listed.Ok() &&
        std::any_of(listed.untagged.begin(), listed.untagged.end(), [&](const Response& response) {
            if (response.text != "LIST") return false;
            const std::vector<Value> values = ParseValues(response.data);
            return values.size() >= 3 && values[2].IsText() &&
                   (values[2].text == name ||
                    (UpperAscii(name) == "INBOX" && UpperAscii(values[2].text) == "INBOX"));
        });
    if (!exists) {
        const Completion created = Ask([&] { return Command("CREATE ").String(name); });
        if (!created.Ok() && UpperAscii(created.tagged.code) != "ALREADYEXISTS")
            return ServerText(created.tagged);
    }
    // A folder that cannot be subscribed to still takes the mail.
    Ask([&] { return Command("SUBSCRIBE ").String(name); });
    return "";
}

std::optional<std::string> ImapDestination::BeginMailbox(const std::string& mailbox) {
    if (const auto known = folders_.find(mailbox); known != folders_.end()) {
        current_ = &known->second;
        if (current_->refusal.empty()) return std::nullopt;
        return current_->refusal;
    }
    if (!names_) Start();
    Folder& folder = folders_[mailbox];
    current_ = &folder;
    const std::optional<FolderNames::Named> named = NameOf(mailbox);
    if (!named) {
        folder.refusal = "Mailbox name \"" + mailbox + "\" is not UTF-8, which an IMAP folder name must be";
        return folder.refusal;
    }
    if (const std::string refusal = MakeFolder(named->folder); !refusal.empty()) {
        folder.refusal = "Mailbox name \"" + mailbox + "\": the server refused the folder \"" +
                         named->folder + "\": " + refusal;
        return folder.refusal;
    }
    folder.name = named->folder;
    folder.worker = &WorkerForNewFolder();
    return std::nullopt;
}

FolderWorker& ImapDestination::WorkerForNewFolder() {
    if (workers_.size() < static_cast<std::size_t>(std::max(1, options_.connections))) {
        workers_.push_back(std::make_unique<FolderWorker>(context_));
        return *workers_.back();
    }
    return **std::min_element(workers_.begin(), workers_.end(),
                              [](const auto& a, const auto& b) { return a->Load() < b->Load(); });
}

bool ImapDestination::HasRoomFor(std::size_t size) const { return board_.Window().HasRoomFor(size); }

void ImapDestination::Submit(OutgoingMessage message) {
    if (current_ == nullptr || current_->worker == nullptr) throw Error("A message came for no folder");
    auto job = std::make_shared<UploadJob>();
    const std::size_t bytes = message.text.size();
    job->folder = current_->name;
    job->message = std::move(message);
    board_.Window().Add(job, bytes);
    current_->worker->Add(std::move(job));
}

std::optional<Delivery> ImapDestination::TakeCompleted(bool wait) { return board_.TakeCompleted(wait); }

void ImapDestination::StopWorkers(bool abandon) noexcept {
    // All are told first, so that they finish side by side.
    for (const auto& worker : workers_) worker->RequestStop(abandon);
    for (const auto& worker : workers_) worker->Join();
    workers_.clear();
}

void ImapDestination::TellCounts() const {
    Tell(std::to_string(board_.Found()) + " already on the server, " + std::to_string(board_.Appended()) +
         " uploaded now");
}

void ImapDestination::Finish() {
    closed_ = true;
    StopWorkers(false);
    if (session_) session_->Logout();
    session_.reset();
    journal_.Sync();
    board_.PassNotices();
    TellCounts();
}

void ImapDestination::Abandon() noexcept {
    closed_ = true;
    StopWorkers(true);
    board_.Window().Clear();
    if (session_) session_->Logout();
    session_.reset();
    journal_.Sync();
    try {
        board_.PassNotices();
        TellCounts();
    } catch (...) {
        // A line not shown changes nothing of what was uploaded.
    }
}

}  // namespace qb::imap
