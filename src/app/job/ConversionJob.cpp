// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/ConversionJob.h"

#include <numeric>

#include "common/Error.h"
#include "common/ErrorText.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"
#include "job/ThunderbirdChoice.h"
#include "output/FileConversion.h"
#include "output/ListingDestination.h"
#include "run/ConvertStore.h"
#include "verify/ExpectedMessages.h"
#include "verify/FileVerification.h"
#include "verify/ThunderbirdReader.h"
#include "verify/Verify.h"

namespace qb {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The Local Folders of a profile that is to be read only.
ThunderbirdLocalFolders LocalFoldersToRead(const std::string& profile, FileSystem& files) {
    if (!files.DirectoryExists(profile))
        throw Error("There is no Thunderbird profile folder " + Quoted(profile) + ".");
    return FindLocalFolders(profile, files);
}

}  // namespace

ConversionJob::ConversionJob(JobRequest request, JobView& view, RunState& state, FileSystem& files,
                             SecretSources secrets)
    : request_(std::move(request)), view_(view), state_(state), files_(files), secrets_(std::move(secrets)) {
    report_.format = request_.list ? "list"
                     : IsThunderbirdDestination(request_.destination)
                         ? "thunderbird"
                         : FileFormatName(request_.output.format);
    report_.destination = request_.destination;
    report_.verifyOnly = request_.verify == VerifyMode::Only;
    if (IntoThunderbird() && request_.verify == VerifyMode::Only) {
        // Reading does Thunderbird no harm: the profile is not taken.
        thunderbirdToRead_ = LocalFoldersToRead(ThunderbirdProfileOf(request_.destination), files_);
    } else if (IntoThunderbird()) {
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
    if (IntoThunderbird()) return destination + "/" + store.identity;
    return WithTrailingSeparator(destination) + store.identity;
}

void ConversionJob::Run(const std::function<bool()>& stopRequested) {
    report_.started = std::chrono::system_clock::now();
    for (const FoundStore& store : request_.stores) {
        if (stopRequested && stopRequested()) break;
        const std::string destination = DestinationOf(store);
        report_.runs.push_back({store.path, destination, {}, {}});
        StoreRun& run = report_.runs.back();
        if (auto refusal = VerifyRefusal(store, destination)) {
            run.account.End(RunAccount::Ending::Failed, *refusal);
            view_.ShowFailure(*refusal);
            view_.StoreEnded(run);
            break;
        }
        if (!request_.list && request_.verify != VerifyMode::Only && !IntoThunderbird() &&
            !destination.empty() && !IsImapUrl(destination) && !CreateDirectoryPath(destination)) {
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

bool ConversionJob::IntoThunderbird() const {
    return !request_.list && IsThunderbirdDestination(request_.destination);
}

FileFormat ConversionJob::FormatOf(const std::string& destination) const {
    if (request_.verify == VerifyMode::Only && !request_.formatChosen) {
        if (const auto found = FileFormatFound(destination, files_)) return *found;
    }
    return request_.output.format;
}

void ConversionJob::Convert(const FoundStore& found, const std::string& destination, StoreRun& storeRun) {
    // The store's links are followed once, here, for the whole run.
    const StoreLayout store(found.path);
    StoreComponents components;
    RunOptions run;
    run.pause = request_.pause;
    run.account = &storeRun.account;
    ExpectedMessages expected;
    if (request_.verify != VerifyMode::Off) run.expected = &expected;
    if (auto failure = ErrorTextOf([&] {
            if (request_.list) {
                ListingDestination listing{store, files_};
                ConvertStore(store, listing, view_, components, state_, files_, run);
            } else if (request_.verify == VerifyMode::Only) {
                // The store's messages as the destination would give them
                // back, prepared and hashed; nothing is written.
                const ReadBack form = IntoThunderbird()        ? ReadBack::ThunderbirdCopy
                                      : IsImapUrl(destination) ? ReadBack::AsPrepared
                                                               : ReadBackOf(FormatOf(destination));
                if (!request_.formatChosen && !IntoThunderbird())
                    report_.format = FileFormatName(FormatOf(destination));
                const auto digests = MakeDigestDestination(form, store, files_, request_.output.jobs);
                ConvertStore(store, *digests, view_, components, state_, files_, run);
            } else if (IsImapUrl(destination)) {
                UploadToImap(store, destination, request_.upload, view_, components, state_, files_, run,
                             secrets_);
            } else if (thunderbird_) {
                ConvertIntoThunderbird(store, found, components, run);
            } else {
                FileOutput output = request_.output;
                output.digests = request_.verify == VerifyMode::AfterRun;
                ConvertStore(store, destination, view_, components, state_, output, files_, run);
            }
        })) {
        view_.ShowFailure(*failure);
        return;
    }
    if (request_.verify != VerifyMode::Off) Verify(found, destination, expected, storeRun);
}

std::unique_ptr<DestinationReader> ConversionJob::ReaderOf(const FoundStore& found,
                                                           const std::string& destination) const {
    // Each kind of destination has its reader: an IMAP account's comes in
    // here.
    if (IsImapUrl(destination)) return nullptr;
    if (IntoThunderbird()) {
        const StoreIdentity store = StoreIdentityOf(found.path);
        if (thunderbird_) {
            return std::make_unique<ThunderbirdReader>(thunderbird_->LocalFolders(),
                                                       thunderbird_->FolderName(), store, files_,
                                                       request_.output.jobs);
        }
        const auto folder = ThunderbirdFolderHolding(*thunderbirdToRead_, store, files_);
        if (!folder) return nullptr;
        return std::make_unique<ThunderbirdReader>(*thunderbirdToRead_, *folder, store, files_,
                                                   request_.output.jobs);
    }
    return MakeFileReader(FormatOf(destination), WithTrailingSeparator(destination), files_,
                          request_.output.jobs);
}

std::optional<std::string> ConversionJob::VerifyRefusal(const FoundStore& found,
                                                        const std::string& destination) const {
    // A run asked to verify what it writes still writes into a kind that
    // cannot be read back, and says that it did not verify.
    if (request_.verify != VerifyMode::Only) return std::nullopt;
    if (IntoThunderbird() && !ReaderOf(found, destination)) {
        return "There is nothing to verify: Thunderbird's Local Folders " +
               Quoted(thunderbirdToRead_->directory) + " hold no conversion of the store " +
               Quoted(found.path);
    }
    if (IntoThunderbird()) return std::nullopt;
    if (!ReaderOf(found, destination))
        return "This version cannot verify " + Quoted(destination) +
               ": it verifies folders of .eml, mbox or Maildir files and Thunderbird profiles";
    if (request_.verify == VerifyMode::Only && !DirectoryExists(destination)) {
        return "There is nothing to verify: no folder " + Quoted(destination);
    }
    return std::nullopt;
}

void ConversionJob::Verify(const FoundStore& found, const std::string& destination,
                           const ExpectedMessages& expected, StoreRun& run) {
    const RunAccount::Ending ending = run.account.HowItEnded();
    if (ending == RunAccount::Ending::Stopped) return view_.ShowNotice("Not verified: the run was stopped");
    // Without the whole store's digests a check would miss what is not there.
    if (request_.verify == VerifyMode::Only && ending != RunAccount::Ending::Completed) {
        return view_.ShowNotice("Not verified: the store could not be read to its end");
    }
    const std::unique_ptr<DestinationReader> reader = ReaderOf(found, destination);
    if (!reader)
        return view_.ShowNotice("Not verified: this version cannot read back " + Quoted(destination));
    if (auto failure = ErrorTextOf([&] { run.verification = qb::Verify(expected, *reader); })) {
        view_.ShowFailure("The verification could not read the destination: " + *failure);
        return;
    }
    view_.ShowVerification(*run.verification);
}

void ConversionJob::ConvertIntoThunderbird(const StoreLayout& store, const FoundStore& found,
                                           StoreComponents& components, const RunOptions& run) {
    const StoreIdentity identity = StoreIdentityOf(found.path);
    const std::string folder = request_.stores.size() > 1 ? found.identity : "";
    const auto into = thunderbird_->DestinationFor(store, identity, folder, request_.output.jobs,
                                                   request_.verify == VerifyMode::AfterRun);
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
