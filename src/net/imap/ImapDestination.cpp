// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/ImapDestination.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "files/FileSystem.h"
#include "imap/ConnectionLost.h"
#include "imap/ImapValues.h"
#include "imap/ModifiedUtf7.h"
#include "imap/Reconnect.h"

namespace qb::imap {
namespace {

std::vector<std::string> PrefixLevels(const std::string& prefix) {
    std::vector<std::string> levels;
    std::size_t at = 0;
    while (at <= prefix.size()) {
        const std::size_t slash = std::min(prefix.find('/', at), prefix.size());
        if (slash > at) levels.push_back(prefix.substr(at, slash - at));
        at = slash + 1;
    }
    return levels;
}

}  // namespace

ImapDestination::ImapDestination(const ImapAccount& account, const UploadOptions& options,
                                 UploadJournal& journal, const StoreLayout& store, FileSystem& files)
    : account_(account),
      options_(options),
      journal_(journal),
      board_(options.byteBudget, options.notify),
      context_{account, options, journal, store, files, board_} {
    // The connections' threads may read one attachment at the same time.
    files.ShareReads(true);
}

ImapDestination::~ImapDestination() {
    if (!closed_) Abandon();
}

void ImapDestination::EnsureSession() {
    if (session_) return;
    session_ =
        OpenSession(account_, options_, lostBecause_, journal_.Path(),
                    [this](std::chrono::milliseconds delay) { return PauseUnlessStopped(options_, delay); });
    lostBecause_.clear();
}

Completion ImapDestination::Ask(const std::function<Command()>& command) {
    for (;;) {
        EnsureSession();
        try {
            return session_->Run(command());
        } catch (const ConnectionLost& lost) {
            // Made again with the delays of OpenSession, which throws when
            // that fails.
            lostBecause_ = lost.message();
            session_.reset();
        }
    }
}

// The folder's name: the prefix's levels and the mailbox name, joined by the
// server's delimiter, each in modified UTF-7. A delimiter inside the mailbox
// name becomes "_", so that the mailbox stays one folder.
std::optional<std::string> ImapDestination::ServerName(const std::string& mailbox) const {
    std::vector<std::string> levels = PrefixLevels(options_.prefix);
    std::string name = mailbox;
    if (delimiter_) std::replace(name.begin(), name.end(), *delimiter_, '_');
    levels.push_back(std::move(name));
    std::string joined;
    for (const std::string& level : levels) {
        const std::optional<std::string> encoded = EncodeMailboxName(level);
        if (!encoded) return std::nullopt;
        if (!joined.empty()) joined += delimiter_.value_or('_');
        joined += *encoded;
    }
    return joined;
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
    if (!session_) {
        // The first connection: a login refused or a certificate not trusted
        // ends the run here, before anything is stored.
        EnsureSession();
        delimiter_ = session_->Delimiter();
    }
    Folder& folder = folders_[mailbox];
    current_ = &folder;
    if (!prefixMade_) {
        std::string made;
        for (const std::string& level : PrefixLevels(options_.prefix)) {
            const std::optional<std::string> encoded = EncodeMailboxName(level);
            if (!encoded) throw Error("The folder prefix \"" + options_.prefix + "\" is not UTF-8");
            made += (made.empty() ? "" : std::string(1, delimiter_.value_or('_'))) + *encoded;
            const std::string refusal = MakeFolder(made);
            if (!refusal.empty()) {
                throw Error("The server " + account_.endpoint.host + " refused the folder \"" + made +
                            "\": " + refusal);
            }
        }
        prefixMade_ = true;
    }
    const std::optional<std::string> name = ServerName(mailbox);
    if (!name) {
        folder.refusal = "Mailbox name \"" + mailbox + "\" is not UTF-8, which an IMAP folder name must be";
        return folder.refusal;
    }
    if (const std::string refusal = MakeFolder(*name); !refusal.empty()) {
        folder.refusal =
            "Mailbox name \"" + mailbox + "\": the server refused the folder \"" + *name + "\": " + refusal;
        return folder.refusal;
    }
    folder.name = *name;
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

void ImapDestination::Finish() {
    closed_ = true;
    StopWorkers(false);
    if (session_) session_->Logout();
    session_.reset();
    journal_.Sync();
}

void ImapDestination::Abandon() noexcept {
    closed_ = true;
    StopWorkers(true);
    board_.Window().Clear();
    if (session_) session_->Logout();
    session_.reset();
    journal_.Sync();
}

}  // namespace qb::imap
