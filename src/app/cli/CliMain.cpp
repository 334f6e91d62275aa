// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliMain.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "cli/ConsoleView.h"
#include "cli/StopSignals.h"
#include "common/ErrorText.h"
#include "files/PathNames.h"
#include "run/ConvertStore.h"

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

// Writing scales with the processors up to about this many threads.
constexpr unsigned kMostDefaultJobs = 8;

int DefaultJobs() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostDefaultJobs)); }

struct CliOptions {
    std::string storeDirectory;
    std::string outputDirectory;
    FileOutput output{FileFormat::Eml, DefaultJobs()};
    int pauseMs = 0;
    bool events = false;
    bool quiet = false;
};

void DescribeOptions(CLI::App& app, CliOptions& options) {
    // On Windows CLI11 would take "/x" for an option; here it is a path.
    app.allow_windows_style_options(false);
    app.add_option("--pause-ms", options.pauseMs,
                   "milliseconds to pause after each written message (default 0; the window pauses 50)")
        ->check(CLI::Validator(
            [](std::string& text) {
                const bool digits = !text.empty() && text.size() <= 9 &&
                                    text.find_first_not_of("0123456789") == std::string::npos;
                return digits ? std::string() : "\"" + text + "\" is not a number of milliseconds";
            },
            "MS"));
    const std::map<std::string, FileFormat> formats = {
        {"eml", FileFormat::Eml}, {"mbox", FileFormat::Mbox}, {"maildir", FileFormat::Maildir}};
    app.add_option("--format", options.output.format,
                   "eml: one .eml file per message, one folder per mailbox (the default);\n"
                   "mbox: one mboxrd file per mailbox, <mailbox>.mbox;\n"
                   "maildir: one Maildir per mailbox, <mailbox>/cur/<number>.quillbridge:2,S")
        ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
        ->option_text("FORMAT");
    app.add_option("-j,--jobs", options.output.jobs,
                   "threads that write messages side by side (default: the processors, at most 8; 1 writes each "
                   "message before the next is read)")
        ->check(CLI::Range(1, 64));
    app.add_flag("--events", options.events, "write every report of the run to standard output, one line each");
    app.add_flag("-q,--quiet", options.quiet, "no progress display on standard error");
    app.set_version_flag("--version",
                         std::string("quillbridge-cli ") + QUILLBRIDGE_VERSION + "\n" + kLicenceNotice,
                         "the program's version and licence");
    app.add_option("STORE_DIR", options.storeDirectory,
                   "the IncrediMail message store folder, which holds Containers.db")
        ->required();
    app.add_option("OUTPUT_DIR", options.outputDirectory, "the folder that receives one folder per mailbox")
        ->required();
    const std::string separator(1, kDirectorySeparator);
    app.footer("Each message becomes OUTPUT_DIR" + separator + "<mailbox>" + separator +
               "<number>.eml. Exit status: 0 clean, 1 error lines,\n"
               "2 usage error, 3 the run was ended by an error, 130 stopped by a signal.\n\n"
               "Free software under the GNU GPL version 3 or later (GPL-3.0-or-later); no warranty.");
}

// Runs the conversion; an error that ends the run is shown, not thrown.
void Convert(const CliOptions& options, ConsoleView& view, RunState& state) {
    StoreComponents store;
    RunOptions run;
    run.pause = std::chrono::milliseconds(options.pauseMs);
    if (auto failure = ErrorTextOf([&] {
            ConvertStore(options.storeDirectory, options.outputDirectory, view, store, state, options.output, run);
        })) {
        view.ShowFailure(*failure);
    }
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal) {
    CLI::App app("Converts an IncrediMail message store into one .eml file per message.", "quillbridge-cli");
    CliOptions options;
    DescribeOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, out, err);
        return status == 0 ? kExitClean : kExitUsage;
    }

    RunState state;
    ConsoleView view(out, err, {options.events, terminal && !options.quiet}, state, StopSignalled);
    InstallStopSignals();
    Convert(options, view, state);
    const bool signalled = StopSignalled();
    RestoreStopSignals();
    view.ShowSummary(options.outputDirectory);

    if (signalled) return kExitSignalled;
    if (view.Ended()) return kExitRunEnded;
    return view.ErrorLines() > 0 ? kExitErrorLines : kExitClean;
}

}  // namespace qb
