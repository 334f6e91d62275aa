// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include <map>

#include "files/PathNames.h"
#include "job/ThunderbirdChoice.h"
#include "job/WriterJobs.h"

#ifndef QUILLBRIDGE_VERSION
#define QUILLBRIDGE_VERSION "unknown"
#endif

namespace qb {
namespace {

// The lines after the version line of --version.
constexpr const char* kLicenceNotice =
    "Copyright (C) 2026 Corvane IT\n"
    "Licence GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

bool IsWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A whole number from `low` to `high`; the refusal says so in plain words.
// The empty description keeps CLI11's notation ("[1 - 64]") out of --help.
CLI::Validator WholeNumber(const char* what, int low, int high) {
    return CLI::Validator(
        [=](std::string& text) {
            const std::string range =
                "give a whole number from " + std::to_string(low) + " to " + std::to_string(high);
            if (!IsWholeNumber(text)) return "\"" + text + "\" is not a number of " + what + "; " + range;
            const int value = std::stoi(text);
            if (value < low || value > high) return "\"" + text + "\" " + what + " cannot be; " + range;
            return std::string();
        },
        "");
}

CLI::Validator Milliseconds() {
    return CLI::Validator(
        [](std::string& text) {
            return IsWholeNumber(text) ? std::string()
                                       : "\"" + text +
                                             "\" is not a number of milliseconds; give a whole number, 0 for "
                                             "no pause";
        },
        "");
}

// The format's name in any letter case, made the one the option takes.
CLI::Validator FormatName() {
    return CLI::Validator(
        [](std::string& text) {
            std::string lower = text;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
            for (const FileFormat format : {FileFormat::Eml, FileFormat::Mbox, FileFormat::Maildir}) {
                if (lower == FileFormatName(format)) {
                    text = std::to_string(static_cast<int>(format));
                    return std::string();
                }
            }
            return "\"" + text + "\" is not a format this program writes; give eml, mbox or maildir";
        },
        "");
}

}  // namespace

void DescribeOptions(CLI::App& app, CliOptions& options) {
    // The default depends on where the files go (DefaultJobs).
    options.output = FileOutput{FileFormat::Eml, 0};
    // On Windows CLI11 would take "/x" for an option; here it is a path.
    app.allow_windows_style_options(false);
    app.add_option("--format", options.output.format,
                   "eml: one .eml file per message, one folder per mailbox (the default);\n"
                   "mbox: one mboxrd file per mailbox, <mailbox>.mbox;\n"
                   "maildir: one Maildir per mailbox, <mailbox>/cur/<number>.quillbridge:2,S")
        ->transform(FormatName())
        ->option_text("FORMAT");
    app.add_option("-j,--jobs", options.output.jobs,
                   "threads that write messages side by side (default: the processors, at most " +
                       std::to_string(kMostDiskJobs) + ", at most " + std::to_string(kMostMemoryJobs) +
                       " on tmpfs; 1 writes each message before the next is read)")
        ->check(WholeNumber("jobs", 1, 64))
        ->option_text("N");
    app.add_flag("--list", options.list,
                 "show the store's mailboxes (messages, their size, messages with attachments, attachments "
                 "missing from the store), or every store of a folder of identities, and write nothing");
    CLI::Option* verify = app.add_flag(
        "--verify", options.verify,
        "after the run, read every message written back from the destination and compare it with the "
        "store's, byte for byte (SHA-256): one line for each message missing, different, truncated or "
        "duplicated, and \"Verified N of M messages\"");
    app.add_flag("--verify-only", options.verifyOnly,
                 "write nothing: compare a destination written before with the store in the same way "
                 "(its format is told by what it holds, unless --format is given)")
        ->excludes(verify);
    app.add_flag("--list-profiles", options.listProfiles,
                 "show the Thunderbird profiles found, the one \"thunderbird\" writes into marked, and write "
                 "nothing (no STORE_DIR)");
    app.add_flag("--all-identities", options.allIdentities,
                 "STORE_DIR holds the stores of several IncrediMail identities: convert each into "
                 "DESTINATION/<identity>");
    app.add_option(
           "--report", options.reportPath,
           "write a JSON report of what became of every message to FILE, also when the run is stopped or "
           "ends by an error")
        ->option_text("FILE");
    app.add_option("--pause-ms", options.pauseMs,
                   "milliseconds to pause after each written message, the reading paced with it (default 0; "
                   "the window pauses 50)")
        ->check(Milliseconds())
        ->option_text("MS");
    app.add_flag(
        "--overwrite", options.overwrite,
        "write into a DESTINATION that holds other files, or another store's conversion: this store's "
        "mailboxes are replaced there, everything else stays");
    app.add_option("--imap-ca-file", options.upload.caFile,
                   "upload: trust the CA of this PEM file besides the system's (a self-hosted server)")
        ->option_text("FILE");
    app.add_option("--connections", options.upload.connections, "upload: parallel connections (default 4)")
        ->check(WholeNumber("connections", 1, 16))
        ->option_text("N");
    app.add_option("--imap-timeout", options.upload.timeoutSeconds,
                   "upload: seconds a connection may go without a command completed before it is made again "
                   "(default 60)")
        ->check(WholeNumber("seconds", 1, 3600))
        ->option_text("S");
    app.add_option(
           "--journal", options.upload.journal,
           "upload: the record of what was uploaded (default: one file per store, account and prefix "
           "in the user's state folder, $XDG_STATE_HOME/quillbridge/, else ~/.local/state/quillbridge/; "
           "on Windows %LOCALAPPDATA%\\quillbridge\\)")
        ->option_text("FILE");
    app.add_flag("--events", options.events,
                 "write every report of the run to standard output, one line each");
    app.add_flag("-q,--quiet", options.quiet, "no progress display on standard error");
    app.set_version_flag("--version",
                         std::string("quillbridge-cli ") + QUILLBRIDGE_VERSION + "\n" + kLicenceNotice,
                         "the program's version and licence");
    app.add_option("STORE_DIR", options.storeDirectory,
                   "IncrediMail's \"Message Store\" folder, which holds Containers.db (or a folder above it: "
                   "the stores in it are listed)")
        ->option_text(" ");
    app.add_option(
           "DESTINATION", options.destination,
           "the folder that receives the mailboxes, made when missing; or imaps://USER@HOST[:PORT]/PREFIX, "
           "a mail account to upload into; or thunderbird: into Local Folders of the Thunderbird profile "
           "that Thunderbird opens, a folder \"IncrediMail\" with one subfolder per mailbox, every message "
           "read (thunderbird:PROFILE_FOLDER names the profile; close Thunderbird first)")
        ->option_text(" ");
    const std::string separator(1, kDirectorySeparator);
    app.footer(
        "Each message becomes DESTINATION" + separator + "<mailbox>" + separator +
        "<number>.eml (or goes into the mbox or Maildir of its mailbox).\n"
        "DESTINATION keeps a hidden file, .quillbridge-conversion, that records which store was converted\n"
        "into it and what was written: the same command again replaces that conversion (after a stop it\n"
        "finishes it). A folder that holds other files, or another store's conversion, is refused unless\n"
        "--overwrite is given; a folder inside the store is always refused.\n"
        "\n"
        "Uploading into a mail account: give DESTINATION as imaps://USER@HOST[:PORT]/PREFIX (an \"@\" in\n"
        "USER written %40); each mailbox goes into the account's folder PREFIX/<mailbox>, and plain\n"
        "imap:// is taken only for this computer's own addresses. A journal records every message the\n"
        "server has confirmed; the same command again checks it against the account and uploads only\n"
        "what is missing there. To start an upload over, delete its folders in the account.\n"
        "\n"
        "Environment variables:\n"
        "  QUILLBRIDGE_IMAP_PASSWORD      the account's password; without it the tool asks on the terminal\n"
        "  QUILLBRIDGE_IMAP_OAUTH2_TOKEN  an OAuth 2 access token, used instead of a password\n"
        "  XDG_STATE_HOME, HOME           where the journals are kept (LOCALAPPDATA on Windows)\n"
        "\n"
        "Exit status:\n"
        "  0    every message was converted\n"
        "  1    some messages could not be read (the error lines name them)\n"
        "  2    a usage error, or a store or DESTINATION refused: nothing was written\n"
        "  3    the run was ended by an error (the database, writing a file, the server)\n"
        "  4    a message verified is missing, differs or is there twice\n"
        "  130  stopped by Ctrl-C or a signal: the same command again finishes the job\n"
        "\n"
        "Free software under the GNU GPL version 3 or later (GPL-3.0-or-later); no warranty.");
}

void CheckOptions(const CLI::App& app, const CliOptions& options) {
    if (options.listProfiles) return;
    if (app.count("STORE_DIR") == 0) throw CLI::RequiredError("STORE_DIR");
    // DESTINATION given as "" is the run's to refuse, as the window does.
    if (!options.list && app.count("DESTINATION") == 0) {
        throw CLI::RequiredError(
            "DESTINATION is missing: name the folder (or the imaps:// account) that receives the mail",
            CLI::ExitCodes::RequiredError);
    }
    if (options.list && app.count("DESTINATION") > 0) {
        throw CLI::ValidationError("--list writes nothing, so it takes no DESTINATION: leave out \"" +
                                   options.destination + "\", or leave out --list to convert the store");
    }
    if (options.list && (options.verify || options.verifyOnly)) {
        throw CLI::ValidationError("--list writes nothing and reads no destination: it cannot be verified");
    }
    if (app.count("--format") > 0 && IsThunderbirdDestination(options.destination)) {
        throw CLI::ValidationError(
            "--format", "Thunderbird's profile decides how its folders are kept: leave out --format");
    }
}

std::string FailureText(const CLI::App* app, const CLI::Error& error) {
    std::string text = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::vector<std::string> extras = app->remaining();
        const std::string first = extras.empty() ? "" : extras.front();
        text = first.rfind("-", 0) == 0
                   ? "there is no option \"" + first + "\""
                   : "\"" + first + "\" is one argument too many: give STORE_DIR and DESTINATION";
    } else if (text == "STORE_DIR is required") {
        text = "STORE_DIR is missing: name IncrediMail's \"Message Store\" folder, or a folder above it";
    }
    return "quillbridge-cli: " + text + "\nRun \"quillbridge-cli --help\" for what it takes.\n";
}

}  // namespace qb
