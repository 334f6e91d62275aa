// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/ImapTarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "common/PercentEncoding.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"
#include "imap/ImapDestination.h"
#include "imap/UploadJournal.h"
#include "run/ConvertStore.h"

namespace qb {
namespace {

// Carries one store's conversion into an IMAP account named by a URL. UploadToImap is the main
// path: ParseImapUrl takes the URL apart, the first source that has a secret fills the account, a
// journal is opened under a text naming store and account, and ConvertStore runs against an
// ImapDestination made from these. ImapUrlProblem runs the same parser just for its error text,
// while ImapUrlWithFolder and ImapUrlText build URLs for it to read. Nothing is kept in memory
// between calls.
constexpr const char* kPasswordVariable = "QUILLBRIDGE_IMAP_PASSWORD";
constexpr const char* kTokenVariable = "QUILLBRIDGE_IMAP_OAUTH2_TOKEN";

// Adds an Error that names the faulty part of the URL. The call inside has to be qualified, since
// this function hides the one-argument decoder of the same name.
std::string PercentDecoded(std::string_view text, const std::string& what) {
    std::optional<std::string> decoded = qb::PercentDecoded(text);
    if (!decoded) throw Error("The URL's " + what + " has a \"%\" without two hex digits after it");
    return std::move(*decoded);
}

// Judges the host by its spelling alone; no name is looked up. Brackets must be off already, and
// an IPv4 address counts only with all four numbers, so "127.1" is refused.
bool IsLoopback(const std::string& host) {
    if (UpperAscii(host) == "LOCALHOST" || host == "::1") return true;
    // 127.0.0.0/8, written as four numbers.
    int parts = 0;
    std::size_t at = 0;
    while (at <= host.size()) {
        const std::size_t dot = std::min(host.find('.', at), host.size());
        const std::string part = host.substr(at, dot - at);
        // The length and digit tests come first because they keep std::stoi from throwing.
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

// Makes the folder with every missing parent.
void MakeFolders(const std::string& path) {
    if (!CreateDirectoryPath(path)) throw Error("Unable to create the folder \"" + path + "\"");
}

// The store folder as one name whichever way it was given, so that one
// store has one journal.
std::string AbsoluteStore(const std::string& storeDirectory) {
    std::string absolute = ResolvedPath(storeDirectory).value_or(storeDirectory);
    while (absolute.size() > 1 && (absolute.back() == '/' || absolute.back() == kDirectorySeparator)) {
        absolute.pop_back();
    }
    return absolute;
}

std::string AccountName(const ImapUrl& url) {
    return url.user + "@" + url.host + ":" + std::to_string(url.port) + "/" + url.prefix;
}

// Hashed into the default journal's file name and also handed to UploadJournal. Changing this
// wording changes both, so an upload begun earlier would no longer find its default journal.
std::string JournalIdentity(const std::string& storeDirectory, const ImapUrl& url) {
    return "store " + AbsoluteStore(storeDirectory) + " into " + AccountName(url);
}

// A name made of the account's letters, safe in any file system.
std::string FileNameOf(const std::string& text) {
    // Each byte of a non-ASCII letter becomes its own "_", so the cut at 80 cannot split a
    // character. Different accounts can come out alike here; the hash that DefaultJournalPath
    // appends tells them apart.
    std::string name;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_' || c == '@';
        name += plain ? c : '_';
    }
    return name.substr(0, 80);
}

}  // namespace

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
    const std::size_t at = authority.rfind('@');
    if (at == std::string::npos || at == 0) {
        throw Error("The URL names no user: write it as " + std::string(parsed.tls ? "imaps" : "imap") +
                    "://USER@HOST/");
    }
    const std::string userinfo = authority.substr(0, at);
    // Tested before decoding: a plain ":" would begin a password, while a user name that holds one
    // is written with "%3A" and passes.
    if (userinfo.find(':') != std::string::npos) {
        throw Error(
            "The URL holds a password, which this program never takes from the command line: other users "
            "of the computer can see it there, and the shell keeps it in its history. Leave it out of the "
            "URL; set QUILLBRIDGE_IMAP_PASSWORD, or the program asks for it");
    }
    parsed.user = PercentDecoded(userinfo, "user");

    std::string hostPort = authority.substr(at + 1);
    std::string portText;
    // Brackets keep the colons of an IPv6 address apart from the one before a port. After "]" only
    // a ":" or the end may follow.
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos) throw Error("The URL's host \"" + hostPort + "\" lacks its \"]\"");
        parsed.host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') throw Error("The URL's host \"" + hostPort + "\" is not a host");
            portText = hostPort.substr(close + 2);
        }
    } else {
        // Without brackets the first colon ends the host, so a bare "::1" leaves the host empty
        // and is refused below.
        const std::size_t colon = hostPort.find(':');
        parsed.host = PercentDecoded(hostPort.substr(0, colon), "host");
        if (colon != std::string::npos) portText = hostPort.substr(colon + 1);
    }
    if (parsed.host.empty()) throw Error("The URL names no host");
    // An empty port, as in "host:", keeps the scheme's default. At most five digits reach
    // std::stoi, so it cannot overflow; 99999 gets that far and fails the range test.
    if (!portText.empty()) {
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(portText) < 1 || std::stoi(portText) > 65535) {
            throw Error("The URL's port \"" + portText + "\" is not a port number");
        }
        parsed.port = std::stoi(portText);
    }
    // Has to follow the decoding and the removal of brackets, because IsLoopback compares plain
    // text.
    if (!parsed.tls && !IsLoopback(parsed.host)) {
        throw Error(
            "imap:// sends the password and the mail unencrypted, so it is taken only for this computer's "
            "own addresses (localhost, 127.0.0.1, ::1): use imaps://" +
            parsed.user + "@" + parsed.host + "/ for " + parsed.host);
    }
    if (pathStart != std::string::npos) {
        // Decoded first and trimmed after, so an encoded slash at either end goes too. "Old/Mail/"
        // becomes "Old/Mail", and a path of slashes alone leaves no prefix.
        std::string prefix = PercentDecoded(rest.substr(pathStart + 1), "folder");
        while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
        while (!prefix.empty() && prefix.front() == '/') prefix.erase(0, 1);
        parsed.prefix = prefix;
    }
    return parsed;
}

std::optional<std::string> ImapUrlProblem(const std::string& destination) {
    if (!IsImapUrl(destination)) return std::nullopt;
    // The parsed result is dropped. Only Error becomes text; any other exception goes on to the
    // caller.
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
    // A URL that ends at its host first gets the slash that begins the path; otherwise one is
    // added only where the path does not end in it. Folder "Work" below "Old" or "Old/" gives
    // "Old/Work" both times.
    if (authority == std::string::npos || url.find('/', authority + 3) == std::string::npos) joined += '/';
    if (joined.back() != '/') joined += '/';
    // The folder's name as a URL path holds it: "%", "/" and what is not
    // printable ASCII percent-encoded.
    joined += PercentEncoded(folder, "/?#");
    return joined;
}

std::string ImapUrlText(const ImapUrl& url) {
    // The user's and the prefix's bytes as a URL holds them: what could be
    // taken for a part of the URL percent-encoded.
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The bytes go through unsigned char because a negative char would index before kHex. "é" in
    // UTF-8 becomes "%C3%A9". Slashes stay only in the prefix, where they part levels; in the user
    // one would end the authority.
    const auto encoded = [](const std::string& text, bool keepSlash) {
        std::string out;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '-' || c == '.' || c == '_' || c == '~' || (keepSlash && c == '/');
            if (plain) {
                out += c;
            } else {
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0f];
            }
        }
        return out;
    };
    // A colon in the host means an IPv6 address, which needs its brackets back, or the parser
    // would split it at its first colon.
    const std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    return std::string(url.tls ? "imaps" : "imap") + "://" + encoded(url.user, false) + "@" + host + ":" +
           std::to_string(url.port) + "/" + encoded(url.prefix, true);
}

SecretSources SystemSecretSources() {
    SecretSources sources;
    sources.environment = [](const char* name) { return EnvironmentValue(name); };
    sources.askHidden = [](const std::string& prompt) { return ReadLineWithoutEcho(prompt); };
    return sources;
}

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
    // An empty variable counts as unset, here and for HOME; used as a base it would put the folder
    // at the root of the file system.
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
    // Sixteen hex digits and the closing null. The hash covers store, port and prefix as well, so
    // two stores sent to one account are told apart although the readable part of the name is the
    // same.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(imap::HashOf(JournalIdentity(storeDirectory, url))));
    return folder + separator + FileNameOf(url.user + "@" + url.host) + "-" + hash + ".journal";
}

void UploadToImap(const StoreLayout& store, const std::string& url, const UploadSettings& settings,
                  RunView& view, StoreComponents& components, RunState& state, FileSystem& files,
                  const RunOptions& run, const SecretSources& sources) {
    // Parsed before anything else, so a bad URL ends the run before a password is asked for.
    const ImapUrl parsed = ParseImapUrl(url);
    imap::ImapAccount account;
    account.endpoint.tls = parsed.tls;
    account.endpoint.host = parsed.host;
    account.endpoint.port = parsed.port;
    account.user = parsed.user;
    if (!settings.caFile.empty()) account.endpoint.extraCaPem = ReadWholeFile(settings.caFile);
    // The first source that yields something wins. `typed` is tested because calling an empty
    // std::function throws. An empty token counts as none, and the password variable is tried
    // next. The prompt comes last, so a run that has its secret from elsewhere does not wait at
    // the terminal.
    if (std::optional<std::string> typed = sources.typed ? sources.typed() : std::nullopt) {
        account.password = std::move(*typed);
    } else if (std::optional<std::string> token = sources.environment(kTokenVariable);
               token && !token->empty()) {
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
    upload.connections = settings.connections;
    upload.prefix = parsed.prefix;
    const std::string& storeDirectory = store.Directory();
    const std::string journalPath =
        settings.journal.empty() ? DefaultJournalPath(storeDirectory, parsed, sources) : settings.journal;
    // Declared before the destination built with it, so it is destroyed after it, also when
    // ConvertStore throws.
    imap::UploadJournal journal(journalPath, JournalIdentity(storeDirectory, parsed));
    imap::ImapDestination destination(account, upload, journal, store, files);
    ConvertStore(store, destination, view, components, state, files, run);
}

}  // namespace qb
