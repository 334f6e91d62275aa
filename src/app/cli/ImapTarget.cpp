// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ImapTarget.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/StopSignals.h"
#include "common/AsciiCase.h"
#include "common/Error.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"
#include "imap/ImapDestination.h"
#include "imap/UploadJournal.h"
#include "run/ConvertStore.h"

namespace qb {
namespace {

// Uploads a message store into the IMAP account that a URL names. ParseImapUrl takes the URL apart
// and refuses what it cannot use; UploadToImap then gathers the credentials, opens the journal and
// hands an IMAP destination to ConvertStore. The journal's identity is made from the store folder,
// user, host, port and prefix, and the default journal name carries a hash of it, so a repeated
// upload finds the same record. Environment and password prompt are reached through SecretSources,
// which the caller supplies. Failures found here are thrown as Error.
constexpr const char* kPasswordVariable = "QUILLBRIDGE_IMAP_PASSWORD";
constexpr const char* kTokenVariable = "QUILLBRIDGE_IMAP_OAUTH2_TOKEN";

// Turns each %XX into its byte, so "a%40b" becomes "a@b"; a "+" stays as it is. `what` names the
// part of the URL in the error text.
std::string PercentDecoded(std::string_view text, const std::string& what) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        const auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Both digits must lie inside the text before they are read. In "ab%4" the sign is at 2
        // and the size is 4, so 2 + 2 >= 4 throws.
        if (at + 2 >= text.size())
            throw Error("The URL's " + what + " has a \"%\" without two hex digits after it");
        const int high = hex(text[at + 1]);
        const int low = hex(text[at + 2]);
        if (high < 0 || low < 0)
            throw Error("The URL's " + what + " has a \"%\" without two hex digits after it");
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment steps past the last of them.
        at += 2;
    }
    return out;
}

bool IsLoopback(const std::string& host) {
    if (UpperAscii(host) == "LOCALHOST" || host == "::1") return true;
    // 127.0.0.0/8, written as four numbers.
    int parts = 0;
    std::size_t at = 0;
    // The loop also runs at the very end of the text, so a trailing dot, as in "127.0.0.1.",
    // yields an empty part and is refused. Without one, the last part sets `at` to one past the
    // size and the loop ends.
    while (at <= host.size()) {
        const std::size_t dot = std::min(host.find('.', at), host.size());
        const std::string part = host.substr(at, dot - at);
        // The length and digit tests come before std::stoi, which would throw on an empty or
        // non-numeric part.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255) {
            return false;
        }
        if (parts == 0 && part != "127") return false;
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

std::string ReadWholeFile(const std::string& path) {
    InputFile file(path);
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    // An empty file needs no read and gives an empty string.
    if (!bytes.empty()) file.ReadExact(bytes.data(), bytes.size());
    return bytes;
}

// Makes the folder with every missing parent.
void MakeFolders(const std::string& path) {
    if (!CreateDirectoryPath(path)) throw Error("Unable to create the folder \"" + path + "\"");
}

// The store folder as one name whichever way it was given, so that one
// store has one journal.
std::string AbsoluteStore(const std::string& storeDirectory) {
    // A folder that cannot be resolved keeps the text it was given.
    std::string absolute = ResolvedPath(storeDirectory).value_or(storeDirectory);
    // "/mail/store/" and "/mail/store" must give one identity, so closing separators go. The size
    // test keeps the root "/" from becoming empty.
    while (absolute.size() > 1 && (absolute.back() == '/' || absolute.back() == kDirectorySeparator)) {
        absolute.pop_back();
    }
    return absolute;
}

// Has the form USER@HOST:993/Old, with nothing after the slash when there is no prefix.
std::string AccountName(const ImapUrl& url) {
    return url.user + "@" + url.host + ":" + std::to_string(url.port) + "/" + url.prefix;
}

// This text is hashed into the default journal's name and also handed to the journal itself.
// Changing its wording would make later uploads look for a different file.
std::string JournalIdentity(const std::string& storeDirectory, const ImapUrl& url) {
    return "store " + AbsoluteStore(storeDirectory) + " into " + AccountName(url);
}

// A name made of the account's letters, safe in any file system.
std::string FileNameOf(const std::string& text) {
    std::string name;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_' || c == '@';
        // Works byte by byte, so a two-byte UTF-8 letter becomes "__". Different accounts can end
        // up with the same name; the hash that DefaultJournalPath appends tells them apart.
        name += plain ? c : '_';
    }
    return name.substr(0, 80);
}

}  // namespace

void AddImapOptions(CLI::App& app, ImapCliOptions& options) {
    app.add_option("--imap-ca-file", options.caFile,
                   "upload: trust the CA of this PEM file besides the system's (a self-hosted server)");
    app.add_option("--connections", options.connections, "upload: parallel connections (default 4)")
        ->check(CLI::Range(1, 16));
    app.add_option("--journal", options.journal,
                   "upload: the record of what was uploaded (default: one file per store, account and prefix "
                   "in the user's state folder, $XDG_STATE_HOME/quillbridge/)");
}

bool IsImapUrl(std::string_view destination) {
    const std::string lower = UpperAscii(destination.substr(0, 8));
    return lower.rfind("IMAP://", 0) == 0 || lower.rfind("IMAPS://", 0) == 0;
}

ImapUrl ParseImapUrl(const std::string& url) {
    ImapUrl parsed;
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) throw Error("\"" + url + "\" is no imap:// or imaps:// URL");
    const std::string scheme = UpperAscii(url.substr(0, schemeEnd));
    if (scheme != "IMAP" && scheme != "IMAPS") throw Error("\"" + url + "\" is no imap:// or imaps:// URL");
    parsed.tls = scheme == "IMAPS";
    parsed.port = parsed.tls ? 993 : 143;

    const std::string rest = url.substr(schemeEnd + 3);
    const std::size_t pathStart = rest.find('/');
    const std::string authority = rest.substr(0, pathStart);
    // The last "@" ends the user, so a user name that itself holds an unencoded "@" still works. A
    // position of 0 means that the user is empty.
    const std::size_t at = authority.rfind('@');
    if (at == std::string::npos || at == 0) {
        throw Error("The URL names no user: write it as " + std::string(parsed.tls ? "imaps" : "imap") +
                    "://USER@HOST/");
    }
    const std::string userinfo = authority.substr(0, at);
    // Tested before decoding, so a user name with a colon in it can be written with "%3A".
    if (userinfo.find(':') != std::string::npos) {
        throw Error(
            "The URL holds a password, which this program never takes from the command line: other users "
            "of the computer can see it there, and the shell keeps it in its history. Leave it out of the "
            "URL; set QUILLBRIDGE_IMAP_PASSWORD, or the program asks for it");
    }
    parsed.user = PercentDecoded(userinfo, "user");

    std::string hostPort = authority.substr(at + 1);
    std::string portText;
    // Brackets enclose an IPv6 address, whose own colons would otherwise be taken for the port's:
    // "[::1]:1143" gives the host "::1" and the port text "1143".
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos) throw Error("The URL's host \"" + hostPort + "\" lacks its \"]\"");
        parsed.host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') throw Error("The URL's host \"" + hostPort + "\" is not a host");
            portText = hostPort.substr(close + 2);
        }
    } else {
        const std::size_t colon = hostPort.find(':');
        parsed.host = PercentDecoded(hostPort.substr(0, colon), "host");
        if (colon != std::string::npos) portText = hostPort.substr(colon + 1);
    }
    if (parsed.host.empty()) throw Error("The URL names no host");
    // "HOST:" with nothing after the colon keeps the scheme's default port.
    if (!portText.empty()) {
        // At most five digits reach std::stoi, so it cannot overflow before the range is tested.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(portText) < 1 || std::stoi(portText) > 65535) {
            throw Error("The URL's port \"" + portText + "\" is not a port number");
        }
        parsed.port = std::stoi(portText);
    }
    // Judged on the decoded host, so percent-encoding cannot change the outcome.
    if (!parsed.tls && !IsLoopback(parsed.host)) {
        throw Error(
            "imap:// sends the password and the mail unencrypted, so it is taken only for this computer's "
            "own addresses (localhost, 127.0.0.1, ::1): use imaps://" +
            parsed.user + "@" + parsed.host + "/ for " + parsed.host);
    }
    // Slashes at both ends are dropped after decoding, while those inside stay: "/Old/2004/" gives
    // "Old/2004". A path of slashes alone leaves an empty prefix.
    if (pathStart != std::string::npos) {
        std::string prefix = PercentDecoded(rest.substr(pathStart + 1), "folder");
        while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
        while (!prefix.empty() && prefix.front() == '/') prefix.erase(0, 1);
        parsed.prefix = prefix;
    }
    return parsed;
}

// Runs the full parse only for its error text and drops the result. A destination that is no IMAP
// URL has no problem to report here.
std::optional<std::string> ImapUrlProblem(const std::string& destination) {
    if (!IsImapUrl(destination)) return std::nullopt;
    try {
        ParseImapUrl(destination);
    } catch (const Error& error) {
        return error.message();
    }
    return std::nullopt;
}

std::string ImapUrlWithFolder(const std::string& url, const std::string& folder) {
    std::string joined = url;
    const std::size_t authority = url.find("://");
    if (authority == std::string::npos || url.find('/', authority + 3) == std::string::npos) joined += '/';
    if (joined.back() != '/') joined += '/';
    // The folder's name as a URL path holds it: "%", "/" and what is not
    // printable ASCII percent-encoded.
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : folder) {
        // Without the unsigned type, a byte above 0x7f could be negative and index kHex out of
        // range. The byte 0xC3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '%' || c == '/' || c == '?' || c == '#') {
            joined += '%';
            joined += kHex[byte >> 4];
            joined += kHex[byte & 0x0f];
        } else {
            joined += c;
        }
    }
    return joined;
}

SecretSources SystemSecretSources() {
    SecretSources sources;
    sources.environment = [](const char* name) { return EnvironmentValue(name); };
    sources.askHidden = [](const std::string& prompt) { return ReadLineWithoutEcho(prompt); };
    return sources;
}

// Has a side effect: the folder is created, so that the journal can be opened at the returned
// path.
std::string DefaultJournalPath(const std::string& storeDirectory, const ImapUrl& url,
                               const SecretSources& sources) {
    const char separator = kDirectorySeparator;
#ifdef _WIN32
    const std::optional<std::string> base = sources.environment("LOCALAPPDATA");
    if (!base || base->empty())
        throw Error("No folder for the journal (LOCALAPPDATA is not set): give --journal");
    const std::string folder = *base + separator + "quillbridge";
#else
    std::string folder;
    // XDG_STATE_HOME goes before HOME, and a variable that is set but empty counts as not set.
    if (const std::optional<std::string> state = sources.environment("XDG_STATE_HOME");
        state && !state->empty()) {
        folder = *state + separator + "quillbridge";
    } else if (const std::optional<std::string> home = sources.environment("HOME"); home && !home->empty()) {
        folder = *home + separator + ".local" + separator + "state" + separator + "quillbridge";
    } else {
        throw Error("No folder for the journal (neither XDG_STATE_HOME nor HOME is set): give --journal");
    }
#endif
    MakeFolders(folder);
    // Sixteen hex digits for the 64-bit value, padded with zeros, and the closing null.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(imap::HashOf(JournalIdentity(storeDirectory, url))));
    return folder + separator + FileNameOf(url.user + "@" + url.host) + "-" + hash + ".journal";
}

void UploadToImap(const std::string& storeDirectory, const std::string& url, const ImapCliOptions& options,
                  RunView& view, StoreComponents& store, RunState& state, const RunOptions& run,
                  const SecretSources& sources) {
    // Parsing and credentials come before the journal, so a bad URL or a missing password leaves
    // no journal folder behind.
    const ImapUrl parsed = ParseImapUrl(url);
    imap::ImapAccount account;
    account.endpoint.tls = parsed.tls;
    account.endpoint.host = parsed.host;
    account.endpoint.port = parsed.port;
    account.user = parsed.user;
    if (!options.caFile.empty()) account.endpoint.extraCaPem = ReadWholeFile(options.caFile);
    // A token that is not empty wins over a password, and the prompt comes only when neither
    // variable supplies one.
    if (std::optional<std::string> token = sources.environment(kTokenVariable); token && !token->empty()) {
        account.oauth2Token = std::move(*token);
    } else if (std::optional<std::string> password = sources.environment(kPasswordVariable)) {
        account.password = std::move(*password);
    } else if (std::optional<std::string> asked =
                   sources.askHidden("Password for " + parsed.user + "@" + parsed.host + ": ")) {
        account.password = std::move(*asked);
    } else {
        throw Error(std::string("No password for ") + parsed.user + "@" + parsed.host + ": set " +
                    kPasswordVariable + " (or " + kTokenVariable +
                    "), or run the program on a terminal, "
                    "which asks for it");
    }

    imap::UploadOptions upload;
    upload.connections = options.connections;
    upload.prefix = parsed.prefix;
    upload.stopped = StopSignalled;
    const std::string journalPath =
        options.journal.empty() ? DefaultJournalPath(storeDirectory, parsed, sources) : options.journal;
    // The identity goes along even with a path from --journal, whose name need not say anything
    // about the store or account.
    imap::UploadJournal journal(journalPath, JournalIdentity(storeDirectory, parsed));

    FileSystem ownFiles;
    // The caller's options are copied, so that setting the file system does not alter them. The
    // caller's own file system is preferred; otherwise the local one serves both the destination
    // and ConvertStore.
    RunOptions through = run;
    FileSystem& files = run.files != nullptr ? *run.files : ownFiles;
    through.files = &files;
    const StoreLayout layout(storeDirectory);
    imap::ImapDestination destination(account, upload, journal, layout, files);
    ConvertStore(storeDirectory, destination, view, store, state, through);
}

}  // namespace qb
