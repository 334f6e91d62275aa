// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include <map>

#include "files/PathNames.h"
#include "job/ThunderbirdChoice.h"
#include "job/WriterJobs.h"

#ifndef QUILLBRIDGE_VERSION
// Declares the command line to CLI11 and checks the combinations that the declarations leave open.
// DescribeOptions binds the options to fields of the caller's CliOptions, so parsing writes
// straight into that object, which must live until the parse is over. CheckOptions is meant to run
// after the parse, since it asks the app what was given and the options for their values. Bad
// input surfaces as CLI11 errors in both stages, so a caller needs one handler.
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

// Accepts one to nine decimal digits. A CLI11 validator returns an empty string for good input and
// the error text otherwise. The length limit keeps the number within a 32-bit int, as 999999999
// still fits; "-5" fails because the sign is no digit.
CLI::Validator Milliseconds() {
    return CLI::Validator(
        [](std::string& text) {
            const bool digits = !text.empty() && text.size() <= 9 &&
                                text.find_first_not_of("0123456789") == std::string::npos;
            return digits ? std::string() : "\"" + text + "\" is not a number of milliseconds";
        },
        "MS");
}

}  // namespace

void DescribeOptions(CLI::App& app, CliOptions& options) {
    // Set before the parse, so these values stand unless --format or --jobs overwrites them.
    options.output = FileOutput{FileFormat::Eml, DefaultWriterJobs()};
    // On Windows CLI11 would take "/x" for an option; here it is a path.
    app.allow_windows_style_options(false);
    // The transformer replaces the typed name by its enum value before it is stored, whatever its
    // case: "MBOX" becomes FileFormat::Mbox. A name outside the map is a parse error.
    const std::map<std::string, FileFormat> formats = {
        {"eml", FileFormat::Eml}, {"mbox", FileFormat::Mbox}, {"maildir", FileFormat::Maildir}};
    app.add_option("--format", options.output.format,
                   "eml: one .eml file per message, one folder per mailbox (the default);\n"
                   "mbox: one mboxrd file per mailbox, <mailbox>.mbox;\n"
                   "maildir: one Maildir per mailbox, <mailbox>/cur/<number>.quillbridge:2,S")
        ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
        ->option_text("FORMAT");
    // The range is checked on a number that is given, so 0 and 65 are refused; the default set
    // above does not pass through this check.
    app.add_option(
           "-j,--jobs", options.output.jobs,
           "threads that write messages side by side (default: the processors, at most 8; 1 writes each "
           "message before the next is read)")
        ->check(CLI::Range(1, 64))
        ->option_text("N");
    app.add_flag(
        "--list", options.list,
        "show the store's mailboxes (messages, bytes, messages with attachments, attachments missing "
        "from the store) and write nothing");
    // The pointer is kept so that --verify-only can exclude this flag; given together, the two are
    // a parse error.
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
                   "milliseconds to pause after each written message (default 0; the window pauses 50)")
        ->check(Milliseconds());
    app.add_option("--imap-ca-file", options.upload.caFile,
                   "upload: trust the CA of this PEM file besides the system's (a self-hosted server)");
    app.add_option("--connections", options.upload.connections, "upload: parallel connections (default 4)")
        ->check(CLI::Range(1, 16));
    app.add_option("--journal", options.upload.journal,
                   "upload: the record of what was uploaded (default: one file per store, account and prefix "
                   "in the user's state folder, $XDG_STATE_HOME/quillbridge/)");
    app.add_flag("--events", options.events,
                 "write every report of the run to standard output, one line each");
    app.add_flag("-q,--quiet", options.quiet, "no progress display on standard error");
    // CLI11 ends the parse by an exception when this flag is given, so --version works without
    // STORE_DIR: CheckOptions is not reached.
    app.set_version_flag("--version",
                         std::string("quillbridge-cli ") + QUILLBRIDGE_VERSION + "\n" + kLicenceNotice,
                         "the program's version and licence");
    // Positionals are filled in the order they are added, so STORE_DIR must stay ahead of
    // DESTINATION. Neither is marked as required here, because --list-profiles needs neither and
    // --list only the first; CheckOptions decides.
    app.add_option("STORE_DIR", options.storeDirectory,
                   "IncrediMail's \"Message Store\" folder, which holds Containers.db (or a folder above it: "
                   "the stores in it are listed)");
    app.add_option(
        "DESTINATION", options.destination,
        "the folder that receives the mailboxes, made when missing; or thunderbird: into Local "
        "Folders of the Thunderbird profile that Thunderbird opens, a folder \"IncrediMail\" with one "
        "subfolder per mailbox, every message read (thunderbird:PROFILE_FOLDER names the profile; "
        "close Thunderbird first)");
    // The help shows paths with the platform's own separator.
    const std::string separator(1, kDirectorySeparator);
    app.footer(
        "Each message becomes DESTINATION" + separator + "<mailbox>" + separator +
        "<number>.eml (or goes into the mbox or Maildir of its mailbox).\n"
        "Exit status: 0 clean, 1 error lines, 2 usage error or no store found, 3 the run was ended by an "
        "error,\n4 a message verified is missing, differs or is there twice, 130 stopped by a signal.\n\n"
        "Free software under the GNU GPL version 3 or later (GPL-3.0-or-later); no warranty.");
}

void CheckOptions(const CLI::App& app, const CliOptions& options) {
    // Must come first, as a profile listing needs no positional and the checks below would refuse
    // it.
    if (options.listProfiles) return;
    // The count tells whether the argument was given at all, so an empty text passes here and is
    // left to the later steps.
    if (app.count("STORE_DIR") == 0) throw CLI::RequiredError("STORE_DIR");
    // DESTINATION given as "" is the run's to refuse, as the window does.
    if (!options.list && app.count("DESTINATION") == 0) throw CLI::RequiredError("DESTINATION");
    if (options.list && (options.verify || options.verifyOnly)) {
        throw CLI::ValidationError("--list writes nothing and reads no destination: it cannot be verified");
    }
    // The count is needed because output.format holds Eml even when nothing was given; testing the
    // value would refuse Thunderbird runs that never named a format.
    if (app.count("--format") > 0 && IsThunderbirdDestination(options.destination)) {
        throw CLI::ValidationError(
            "--format", "Thunderbird's profile decides how its folders are kept: leave out --format");
    }
}

}  // namespace qb
