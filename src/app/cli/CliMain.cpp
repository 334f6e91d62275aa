// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliMain.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <sstream>
#include <string>

#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/StopSignals.h"
#include "cli/SummaryTable.h"
#include "common/ErrorText.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"
#include "find/StoreFinder.h"
#include "find/StoreSurvey.h"
#include "job/ConversionJob.h"
#include "job/ImapTarget.h"
#include "job/RunReport.h"
#include "job/ThunderbirdChoice.h"

#ifndef QUILLBRIDGE_VERSION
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
                << " is no IncrediMail message store: "
                << (search.emptyDatabase ? "its Containers.db is empty (0 bytes), as an older version of "
                                           "Quillbridge may have left it there (it can be deleted),"
                                         : "it holds no Containers.db,")
                << " and no \"Message Store\" folder lies below it.\n\n"
                << StoreFolderHelp();
            return {};
        case StoreSearch::Kind::HoldsStores:
            break;
    }
    if (options.allIdentities || options.list) return search.stores;
    err << Quoted(options.storeDirectory) << " is no message store itself; it holds the stores of "
        << search.stores.size() << (search.stores.size() == 1 ? " identity" : " identities") << ":\n";
    for (const FoundStore& store : search.stores) {
        err << "  " << store.identity << ": ";
        if (auto failure = ErrorTextOf([&] {
                FileSystem files;
                const StoreSurvey survey = SurveyStore(StoreLayout(store.path), files);
                const std::size_t mailboxes = survey.mailboxes.size();
                const std::int32_t messages = survey.Messages();
                err << mailboxes << (mailboxes == 1 ? " mailbox, " : " mailboxes, ") << messages
                    << (messages == 1 ? " message" : " messages");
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
    return {};
}

// The console tool's view of the job: the console view, which also prints
// what --list shows of each store.
class ConsoleJobView : public ConsoleView {
public:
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
    request.overwrite = options.overwrite;
    request.reportPath = options.reportPath;
    request.formatChosen = options.formatGiven;
    if (options.verify) request.verify = VerifyMode::AfterRun;
    if (options.verifyOnly) request.verify = VerifyMode::Only;
    request.upload = options.upload;
    request.upload.stopped = StopSignalled;
    request.pause = std::chrono::milliseconds(options.pauseMs);
    return request;
}

class Invocation {
public:
    Invocation(const CliOptions& options, std::vector<FoundStore> stores, std::ostream& out,
               std::ostream& err, bool terminal)
        : options_(options),
          view_(out, err, {options.events, terminal && !options.quiet}, state_, options.list),
          job_(RequestOf(options, std::move(stores)), view_, state_, files_) {
        job_.Report().version = QUILLBRIDGE_VERSION;
    }

    int Run() {
        InstallStopSignals();
        job_.Run(StopSignalled);
        RestoreStopSignals();
        if (!job_.Refused() && !options_.list && !options_.verifyOnly) Summarise();
        int status = Status();
        job_.Report().exitStatus = status;
        if (!options_.reportPath.empty()) {
            if (auto failure =
                    ErrorTextOf([&] { WriteReport(options_.reportPath, job_.Report(), files_); })) {
                view_.ShowFailure("The report could not be written: " + *failure);
                status = kExitRunEnded;
            }
        }
        return status;
    }

private:
    int Status() const {
        if (job_.Refused()) return kExitUsage;
        if (Damaged()) return kExitDamaged;
        // A stop asked for once every message was written stopped nothing.
        if (job_.Stopped()) return kExitSignalled;
        if (view_.Ended()) return kExitRunEnded;
        return view_.ErrorLines() > 0 ? kExitErrorLines : kExitClean;
    }

    bool Damaged() const {
        for (const StoreRun& run : job_.Report().runs) {
            if (run.verification && run.verification->Damaged()) return true;
        }
        return false;
    }

    void Summarise() {
        std::ostringstream table;
        PrintSummaryTable(table, job_.Report().runs);
        view_.ShowBlock(table.str());
        const ThunderbirdTarget* thunderbird = job_.Thunderbird();
        view_.ShowSummary(job_.Written(), job_.Total(),
                          thunderbird ? "Thunderbird (Local Folders, " + thunderbird->FolderName() + ")"
                                      : options_.destination);
        if (thunderbird) view_.ShowNote(WhereInThunderbird(*thunderbird));
        if (!job_.Stopped()) return;
        view_.ShowNote(
            IsImapUrl(options_.destination)
                ? "Stopped before the end. To finish, run the same command again: it uploads only "
                  "what is missing."
                : "Stopped before the end. To finish, run the same command again: it replaces what "
                  "this run wrote with the whole conversion.");
    }

    const CliOptions& options_;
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
    app.failure_message(FailureText);
    try {
        app.parse(argc, argv);
        CheckOptions(app, options);
    } catch (const CLI::ParseError& error) {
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
    if (auto refusal =
            ErrorTextOf([&] { invocation.emplace(options, std::move(stores), out, err, terminal); })) {
        err << "quillbridge-cli: " << *refusal << "\n";
        return kExitUsage;
    }
    return invocation->Run();
}

}  // namespace qb
