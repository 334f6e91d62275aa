// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The run into an IMAP account: the URL taken apart, the password typed (see
// SecretSources), else from QUILLBRIDGE_IMAP_PASSWORD or asked for (or the OAuth 2 token from
// QUILLBRIDGE_IMAP_OAUTH2_TOKEN), the journal opened, then the store
// uploaded. Throws Error for what ends the run.
void UploadToImap(const StoreLayout& store, const std::string& url, const UploadSettings& settings,
                  RunView& view, StoreComponents& components, RunState& state, FileSystem& files,
                  const RunOptions& run, const SecretSources& sources = SystemSecretSources());

}  // namespace qb
