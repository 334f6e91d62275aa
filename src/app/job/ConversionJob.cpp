// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/ConversionJob.h"

#include <numeric>

#include "common/ErrorText.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"
#include "job/ThunderbirdChoice.h"
#include "output/FileConversion.h"
#include "output/ListingDestination.h"
#include "run/ConvertStore.h"

namespace qb {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

ConversionJob::ConversionJob(JobRequest request, JobView& view, RunState& state, FileSystem& files,
                             SecretSources secrets)
    : request_(std::move(request)), view_(view), state_(state), files_(files), secrets_(std::move(secrets)) {
    report_.format = request_.list ? "list"
                     : IsThunderbirdDestination(request_.destination)
                         ? "thunderbird"
                         : FileFormatName(request_.output.format);
    report_.destination = request_.destination;
    if (!request_.list && IsThunderbirdDestination(request_.destination)) {
        std::vector<StoreIdentity> stores;
        for (const FoundStore& store : request_.stores) stores.push_back(StoreIdentityOf(store.path));
        thunderbird_ = std::make_unique<ThunderbirdTarget>(ThunderbirdProfileOf(request_.destination),
                                                           std::move(stores), files_);
    }
}

std::string ConversionJob::DestinationOf(const FoundStore& store) const {
    const std::string& destination = request_.destination;
    if (request_.stores.size() == 1 || destination.empty()) return destination;
    if (IsImapUrl(destination)) return ImapUrlWithFolder(destination, store.identity);
    if (thunderbird_) return destination + "/" + store.identity;
    return WithTrailingSeparator(destination) + store.identity;
}

void ConversionJob::Run(const std::function<bool()>& stopRequested) {
    report_.started = std::chrono::system_clock::now();
    for (const FoundStore& store : request_.stores) {
        if (stopRequested && stopRequested()) break;
        const std::string destination = DestinationOf(store);
        report_.runs.push_back({store.path, destination, {}, std::nullopt});
        StoreRun& run = report_.runs.back();
        if (!request_.list && !thunderbird_ && !destination.empty() && !IsImapUrl(destination) &&
            !CreateDirectoryPath(destination)) {
            const std::string failure = "Unable to create the folder " + Quoted(destination);
            run.account.End(RunAccount::Ending::Failed, failure);
            view_.ShowFailure(failure);
            view_.StoreEnded(run);
            break;
        }
        Convert(store, destination, run);
        view_.StoreEnded(run);
    }
    report_.ended = std::chrono::system_clock::now();
}

void ConversionJob::Convert(const FoundStore& found, const std::string& destination, StoreRun& storeRun) {
    RunAccount& account = storeRun.account;
    // The store's links are followed once, here, for the whole run.
    const StoreLayout store(found.path);
    StoreComponents components;
    RunOptions run;
    run.pause = request_.pause;
    run.account = &account;
    if (auto failure = ErrorTextOf([&] {
            if (request_.list) {
                ListingDestination listing{store, files_};
                ConvertStore(store, listing, view_, components, state_, files_, run);
            } else if (IsImapUrl(destination)) {
                UploadToImap(store, destination, request_.upload, view_, components, state_, files_, run,
                             secrets_);
            } else if (thunderbird_) {
                ConvertIntoThunderbird(store, found, components, run);
            } else {
                ConvertStore(store, destination, view_, components, state_, request_.output, files_, run);
            }
        })) {
        view_.ShowFailure(*failure);
        return;
    }
    if (request_.verify && !request_.list) Verify(store, destination, storeRun);
}

void ConversionJob::Verify(const StoreLayout&, const std::string&, StoreRun&) {
    // The read-back of each kind of destination is not part of this build
    // yet: nothing is checked, and `verified` stays empty, so that nobody is
    // told that a check ran.
}

void ConversionJob::ConvertIntoThunderbird(const StoreLayout& store, const FoundStore& found,
                                           StoreComponents& components, const RunOptions& run) {
    const StoreIdentity identity = StoreIdentityOf(found.path);
    const std::string folder = request_.stores.size() > 1 ? found.identity : "";
    const auto into = thunderbird_->DestinationFor(store, identity, folder, request_.output.jobs);
    if (request_.output.jobs > 1) files_.ShareReads(true);
    try {
        ConvertStore(store, *into, view_, components, state_, files_, run);
    } catch (...) {
        thunderbird_->Ended(identity, Conversion::State::Failed);
        throw;
    }
    const RunAccount::Ending ending = run.account->HowItEnded();
    thunderbird_->Ended(identity, ending == RunAccount::Ending::Completed ? Conversion::State::Complete
                                  : ending == RunAccount::Ending::Stopped ? Conversion::State::Stopped
                                                                          : Conversion::State::Failed);
}

std::int32_t ConversionJob::Written() const {
    return std::accumulate(report_.runs.begin(), report_.runs.end(), 0,
                           [](std::int32_t sum, const StoreRun& run) { return sum + run.account.Written(); });
}

std::int32_t ConversionJob::Total() const {
    return std::accumulate(report_.runs.begin(), report_.runs.end(), 0,
                           [](std::int32_t sum, const StoreRun& run) { return sum + run.account.Total(); });
}

}  // namespace qb
