// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "imap/UploadOptions.h"
#include "verify/DestinationReader.h"

namespace qb::imap {
struct ImapAccount;
}  // namespace qb::imap

namespace qb {

class FileSystem;
class RunView;
struct RunOptions;
struct RunState;
class StoreComponents;
class StoreLayout;

// How an upload goes, besides the URL.
struct UploadSettings {
    std::string caFile;  // a PEM file of CAs trusted besides the system's
    int connections = 4;
    std::string journal;  // the journal's path; empty: DefaultJournalPath
    // Seconds a connection may go without progress, and take to be made.
    int timeoutSeconds = 60;
    // Asked from any thread while a connection waits to be made again: true
    // ends the wait and the upload. Nothing: never.
    std::function<bool()> stopped;
};

// Whether the destination argument names an IMAP account (imap:// or
// imaps://) rather than a folder.
bool IsImapUrl(std::string_view destination);

// imaps://USER@HOST[:PORT]/[PREFIX] taken apart. USER, HOST and PREFIX are
// percent-decoded; USER may hold an "@" of its own (the last one ends it).
struct ImapUrl {
    bool tls = true;
    std::string user;
    std::string host;  // an IPv6 address without its brackets
    int port = 993;
    std::string prefix;  // levels parted by "/", none at either end
};

// What is wrong with `destination` as an IMAP URL, when it is one; nothing
// for a good URL or a folder.
std::optional<std::string> ImapUrlProblem(const std::string& destination);

// The URL with `folder` as one more level of its prefix (one identity's
// folder, with --all-identities).
std::string ImapUrlWithFolder(const std::string& url, const std::string& folder);

// The URL that ParseImapUrl takes apart into `url` again.
std::string ImapUrlText(const ImapUrl& url);

// Throws Error with a text that says what is wrong: a password in the URL
// (never taken from the command line), imap:// to a host that is not this
// computer's own, no user, a port that is none.
ImapUrl ParseImapUrl(const std::string& url);

// Where the secrets come from: what the program was handed (the password
// that a window's user typed), else the environment, else the terminal.
struct SecretSources {
    // A password given to the program itself; held in memory only, for the
    // run. Empty function or nothing: none.
    std::function<std::optional<std::string>()> typed;
    std::function<std::optional<std::string>(const char* name)> environment;
    // Asks on the terminal without echo; nothing when there is none.
    std::function<std::optional<std::string>(const std::string& prompt)> askHidden;
};
SecretSources SystemSecretSources();

// The default journal of an upload of `storeDirectory` into the account and
// prefix: one file per store, account and prefix in the user's state folder
// ($XDG_STATE_HOME/quillbridge, else ~/.local/state/quillbridge; on Windows
// %LOCALAPPDATA%\quillbridge), made when missing. Throws Error when there is
// no such folder.
std::string DefaultJournalPath(const std::string& storeDirectory, const ImapUrl& url,
                               const SecretSources& sources);

// One store's IMAP account: the URL taken apart, and the secret found once
// (see SecretSources: the password typed, else QUILLBRIDGE_IMAP_OAUTH2_TOKEN
// or QUILLBRIDGE_IMAP_PASSWORD, else asked for), for the upload and for the
// verification that reads the account back after it.
class ImapTarget {
public:
    // Throws Error when the URL is not one (ParseImapUrl).
    ImapTarget(const std::string& url, UploadSettings settings, SecretSources sources);
    ~ImapTarget();
    ImapTarget(const ImapTarget&) = delete;
    ImapTarget& operator=(const ImapTarget&) = delete;

    // Finds the secret now (else the upload or the reader does): throws
    // Error when there is none.
    void FindSecret() { Account(); }
    // The journal opened, then the store uploaded; with `run.expected`, each
    // message stored with its digest. Throws Error for what ends the run.
    void Upload(const StoreLayout& store, RunView& view, StoreComponents& components, RunState& state,
                FileSystem& files, const RunOptions& run);
    // What the uploads of the store put into the account, read back: the
    // store's journal, when there is one, tells the folders and the
    // messages' numbers (no journal is made). Throws Error when the journal
    // cannot be opened (another run holds it).
    std::unique_ptr<DestinationReader> Reader(const std::string& storeDirectory);

private:
    const imap::ImapAccount& Account();
    imap::UploadOptions OptionsFor(const std::string& storeDirectory) const;
    std::string JournalPath(const std::string& storeDirectory) const;

    const ImapUrl url_;
    const UploadSettings settings_;
    const SecretSources sources_;
    std::unique_ptr<imap::ImapAccount> account_;  // once the secret was found
};

// The store uploaded into the account of `url` (ImapTarget::Upload).
void UploadToImap(const StoreLayout& store, const std::string& url, const UploadSettings& settings,
                  RunView& view, StoreComponents& components, RunState& state, FileSystem& files,
                  const RunOptions& run, const SecretSources& sources = SystemSecretSources());

}  // namespace qb
