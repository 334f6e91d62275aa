// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliMain.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <string>

#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/StopSignals.h"
#include "cli/SummaryTable.h"
#include "common/ErrorText.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "find/StoreFinder.h"
#include "find/StoreMeasure.h"
#include "job/ConversionJob.h"
#include "job/ImapTarget.h"
#include "job/RunReport.h"
#include "job/ThunderbirdChoice.h"

#ifndef QUILLBRIDGE_VERSION
// Turns one command line into one conversion run and its exit status. RunCli parses and checks the
// options, refuses a bad IMAP URL, answers a profile listing and resolves the store folder to a
// list of stores before it builds an Invocation. That object ties view, run state, file system and
// job together: the job reports to the view, the view copies a stop signal into the shared state,
// and the outcome of both picks the status. Problems found before the run are written to `err` and
// end in kExitUsage.
#define QUILLBRIDGE_VERSION "unknown"
#endif

namespace qb {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The stores that STORE_DIR names; none, after telling why, when it names
// no store to convert.
std::vector<FoundStore> StoresToConvert(const CliOptions& options, std::ostream& err) {
    // An empty text is the run's to refuse, as the window does.
    if (options.storeDirectory.empty()) return {{"", ""}};
    // The search sorts the folder into one of four kinds. Only HoldsStores leaves the switch by
    // its break, because there the result still depends on --all-identities.
    const StoreSearch search = SearchStores(options.storeDirectory);
    switch (search.kind) {
        case StoreSearch::Kind::Store:
            return search.stores;
        case StoreSearch::Kind::Missing:
            err << "quillbridge-cli: there is no folder " << Quoted(options.storeDirectory) << ".\n\n"
                << StoreFolderHelp();
            return {};
        case StoreSearch::Kind::NotAStore:
            err << "quillbridge-cli: " << Quoted(options.storeDirectory)
                << " is no IncrediMail message store: it holds no Containers.db, and no \"Message Store\" "
                   "folder "
                   "lies below it.\n\n"
                << StoreFolderHelp();
            return {};
        case StoreSearch::Kind::HoldsStores:
            break;
    }
    if (options.allIdentities) return search.stores;
    err << Quoted(options.storeDirectory) << " is no message store itself; it holds the stores of "
        << search.stores.size() << (search.stores.size() == 1 ? " identity" : " identities") << ":\n";
    for (const FoundStore& store : search.stores) {
        err << "  " << store.identity << ": ";
        // A store that cannot be measured must not end the listing, so its error text is caught
        // here and the loop goes on. The counts are written only after MeasureStore has returned,
        // so a failed store shows no half-written count.
        if (auto failure = ErrorTextOf([&] {
                const StoreSize size = MeasureStore(store.path);
                err << size.mailboxes << (size.mailboxes == 1 ? " mailbox, " : " mailboxes, ")
                    << size.messages << (size.messages == 1 ? " message" : " messages");
            })) {
            err << "cannot be read (" << *failure << ")";
        }
        err << "\n    " << store.path << "\n";
    }
    err << "\nConvert one of them with\n  quillbridge-cli " << Quoted(search.stores.front().path)
        << " DESTINATION\n"
        << "or each into DESTINATION" << kDirectorySeparator
        << "<identity> with\n  quillbridge-cli --all-identities " << Quoted(options.storeDirectory)
        << " DESTINATION\n";
    // The empty list is RunCli's sign to stop with kExitUsage; the help is already on `err` by
    // then.
    return {};
}

// The console tool's view of the job: the console view, which also prints
// what --list shows of each store.
class ConsoleJobView : public ConsoleView {
public:
    // The base class keeps its streams private, so a second reference to `out` is held here for
    // the listing.
    ConsoleJobView(std::ostream& out, std::ostream& err, Options options, RunState& state, bool list)
        : ConsoleView(out, err, options, state, StopSignalled), out_(out), list_(list) {}

    void StoreEnded(const StoreRun& run) override {
        if (list_) PrintListing(out_, run);
    }

private:
    std::ostream& out_;
    const bool list_;
};

JobRequest RequestOf(const CliOptions& options, std::vector<FoundStore> stores) {
    JobRequest request;
    request.stores = std::move(stores);
    request.destination = options.destination;
    request.list = options.list;
    request.output = options.output;
    request.formatChosen = options.formatGiven;
    if (options.verify) request.verify = VerifyMode::AfterRun;
    // Tested after options.verify, so Only would win if both were set; the parser excludes that
    // pair.
    if (options.verifyOnly) request.verify = VerifyMode::Only;
    request.upload = options.upload;
    request.pause = std::chrono::milliseconds(options.pauseMs);
    return request;
}

class Invocation {
public:
    // Building the job may throw when the destination is refused, so RunCli constructs this object
    // inside ErrorTextOf.
    Invocation(const CliOptions& options, std::vector<FoundStore> stores, std::ostream& out,
               std::ostream& err, bool terminal)
        : options_(options),
          err_(err),
          view_(out, err, {options.events, terminal && !options.quiet}, state_, options.list),
          job_(RequestOf(options, std::move(stores)), view_, state_, files_) {
        job_.Report().version = QUILLBRIDGE_VERSION;
    }

    // The stop flag is read before the handlers are restored. Finish comes before the status is
    // chosen, because a report that cannot be written marks the view as ended. Damage outranks a
    // signal, a signal outranks an ended run, and that outranks error lines: a run with two error
    // lines that was stopped by a signal returns 130, not 1.
    int Run() {
        InstallStopSignals();
        job_.Run(StopSignalled);
        const bool signalled = StopSignalled();
        RestoreStopSignals();
        Finish();
        if (Damaged()) return kExitDamaged;
        if (signalled) return kExitSignalled;
        if (view_.Ended()) return kExitRunEnded;
        return view_.ErrorLines() > 0 ? kExitErrorLines : kExitClean;
    }

private:
    // A run without a verification result does not count as damaged.
    bool Damaged() {
        for (const StoreRun& run : job_.Report().runs) {
            if (run.verification && run.verification->Damaged()) return true;
        }
        return false;
    }

    // The table and the closing line belong to runs that write, so --list and --verify-only skip
    // them; the JSON report is written for those too.
    void Finish() {
        if (!options_.list && !options_.verifyOnly) {
            PrintSummaryTable(err_, job_.Report().runs);
            const ThunderbirdTarget* thunderbird = job_.Thunderbird();
            view_.ShowSummary(job_.Written(), job_.Total(),
                              thunderbird ? "Thunderbird (Local Folders, " + thunderbird->FolderName() + ")"
                                          : options_.destination);
            if (thunderbird) err_ << WhereInThunderbird(*thunderbird) << "\n";
        }
        if (options_.reportPath.empty()) return;
        if (auto failure = ErrorTextOf([&] { WriteReport(options_.reportPath, job_.Report(), files_); })) {
            view_.ShowFailure("The report could not be written: " + *failure);
        }
    }

    // Members are constructed in this order, so state_ and files_ exist before view_ and job_ are
    // built with them. The options and the error stream are held by reference and must outlive the
    // object.
    const CliOptions& options_;
    std::ostream& err_;
    RunState state_;
    FileSystem files_;
    ConsoleJobView view_;
    ConversionJob job_;
};

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal) {
    CLI::App app(
        "Converts an IncrediMail message store into .eml files, mbox or Maildir, or into Thunderbird.",
        "quillbridge-cli");
    CliOptions options;
    DescribeOptions(app, options);
    try {
        app.parse(argc, argv);
        CheckOptions(app, options);
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for --help and --version. app.exit prints the fitting text and returns
        // 0 for those two; its other codes are folded into kExitUsage.
        const int status = app.exit(error, out, err);
        return status == 0 ? kExitClean : kExitUsage;
    }
    if (auto problem = ImapUrlProblem(options.destination)) {
        err << "quillbridge-cli: " << *problem << "\n";
        return kExitUsage;
    }
    if (options.listProfiles) {
        out << ThunderbirdProfileListing(SystemThunderbirdProfiles());
        return kExitClean;
    }
    // DescribeOptions has already put in a default format, so the value alone cannot tell whether
    // the user chose it.
    options.formatGiven = app.count("--format") > 0;
    if (options.verifyOnly && !IsImapUrl(options.destination) &&
        !IsThunderbirdDestination(options.destination) && !DirectoryExists(options.destination)) {
        err << "quillbridge-cli: there is nothing to verify: no folder " << Quoted(options.destination)
            << ".\n";
        return kExitUsage;
    }
    std::vector<FoundStore> stores = StoresToConvert(options, err);
    if (stores.empty()) return kExitUsage;
    // A destination that cannot be written into (Thunderbird open) is
    // refused before anything is read or written.
    std::optional<Invocation> invocation;
    // The optional lets construction happen inside the guarded lambda while the object lives on
    // for the Run call below.
    if (auto refusal =
            ErrorTextOf([&] { invocation.emplace(options, std::move(stores), out, err, terminal); })) {
        err << "quillbridge-cli: " << *refusal << "\n";
        return kExitUsage;
    }
    return invocation->Run();
}

}  // namespace qb
