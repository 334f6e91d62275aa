// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliMain.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <numeric>
#include <string>

#include "cli/CliOptions.h"
#include "cli/ConsoleView.h"
#include "cli/ImapTarget.h"
#include "cli/RunReport.h"
#include "cli/StopSignals.h"
#include "cli/StoreFinder.h"
#include "cli/StoreMeasure.h"
#include "cli/SummaryTable.h"
#include "common/ErrorText.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "output/ListingDestination.h"
#include "run/ConvertStore.h"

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
    return {};
}

// Where the messages of `store` go: DESTINATION, or a folder of the
// identity's name in it when several stores are converted.
std::string DestinationOf(const CliOptions& options, const FoundStore& store, std::size_t stores) {
    if (stores == 1 || options.destination.empty()) return options.destination;
    if (IsImapUrl(options.destination)) return ImapUrlWithFolder(options.destination, store.identity);
    return WithTrailingSeparator(options.destination) + store.identity;
}

class Invocation {
public:
    Invocation(const CliOptions& options, const ImapCliOptions& imap, std::ostream& out, std::ostream& err,
               bool terminal)
        : options_(options),
          imap_(imap),
          out_(out),
          err_(err),
          view_(out, err, {options.events, terminal && !options.quiet}, state_, StopSignalled) {
        report_.version = QUILLBRIDGE_VERSION;
        report_.format = options.list ? "list" : FileFormatName(options.output.format);
        report_.destination = options.destination;
        report_.started = std::chrono::system_clock::now();
    }

    int Run(const std::vector<FoundStore>& stores) {
        InstallStopSignals();
        for (const FoundStore& store : stores) {
            if (StopSignalled()) break;
            const std::string destination = DestinationOf(options_, store, stores.size());
            report_.runs.push_back({store.path, destination, {}});
            RunAccount& account = report_.runs.back().account;
            if (!options_.list && !destination.empty() && !IsImapUrl(destination) &&
                !CreateDirectoryPath(destination)) {
                const std::string failure = "Unable to create the folder " + Quoted(destination);
                account.End(RunAccount::Ending::Failed, failure);
                view_.ShowFailure(failure);
                break;
            }
            Convert(store.path, destination, account);
            if (options_.list) PrintListing(out_, report_.runs.back());
        }
        const bool signalled = StopSignalled();
        RestoreStopSignals();
        report_.ended = std::chrono::system_clock::now();
        Finish();
        if (signalled) return kExitSignalled;
        if (view_.Ended()) return kExitRunEnded;
        return view_.ErrorLines() > 0 ? kExitErrorLines : kExitClean;
    }

private:
    // An error that ends the run is shown, not thrown.
    void Convert(const std::string& store, const std::string& destination, RunAccount& account) {
        StoreComponents components;
        RunOptions run;
        run.pause = std::chrono::milliseconds(options_.pauseMs);
        run.files = &files_;
        run.account = &account;
        if (auto failure = ErrorTextOf([&] {
                if (options_.list) {
                    ListingDestination listing{StoreLayout(store), files_};
                    ConvertStore(store, listing, view_, components, state_, run);
                } else if (IsImapUrl(destination)) {
                    UploadToImap(store, destination, imap_, view_, components, state_, run);
                } else {
                    ConvertStore(store, destination, view_, components, state_, options_.output, run);
                }
            })) {
            view_.ShowFailure(*failure);
        }
    }

    void Finish() {
        if (!options_.list) PrintSummaryTable(err_, report_.runs);
        const auto sum = [this](auto field) {
            return std::accumulate(
                report_.runs.begin(), report_.runs.end(), 0,
                [&](std::int32_t total, const StoreRun& run) { return total + field(run.account); });
        };
        if (!options_.list) {
            view_.ShowSummary(sum([](const RunAccount& a) { return a.Written(); }),
                              sum([](const RunAccount& a) { return a.Total(); }), options_.destination);
        }
        if (options_.reportPath.empty()) return;
        if (auto failure = ErrorTextOf([&] { WriteReport(options_.reportPath, report_, files_); })) {
            view_.ShowFailure("The report could not be written: " + *failure);
        }
    }

    const CliOptions& options_;
    const ImapCliOptions& imap_;
    std::ostream& out_;
    std::ostream& err_;
    RunState state_;
    ConsoleView view_;
    FileSystem files_;
    RunReport report_;
};

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal) {
    CLI::App app("Converts an IncrediMail message store into .eml files, mbox or Maildir.",
                 "quillbridge-cli");
    CliOptions options;
    DescribeOptions(app, options);
    ImapCliOptions imap;
    AddImapOptions(app, imap);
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
    const std::vector<FoundStore> stores = StoresToConvert(options, err);
    if (stores.empty()) return kExitUsage;
    return Invocation(options, imap, out, err, terminal).Run(stores);
}

}  // namespace qb
