// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/ConversionJob.h"

#include <numeric>
#include <optional>

#include "common/Error.h"
#include "common/ErrorText.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"
#include "job/ThunderbirdChoice.h"
#include "output/DestinationReview.h"
#include "output/FileConversion.h"
#include "output/ListingDestination.h"
#include "run/ConvertStore.h"
#include "verify/ExpectedMessages.h"
#include "verify/FileVerification.h"
#include "verify/ThunderbirdReader.h"
#include "verify/Verify.h"

namespace qb {
namespace {

// Carries out a whole request: it lists, converts or verifies one or more mail stores, with
// folders, Thunderbird profiles and IMAP accounts as destinations. Run first makes a plan for
// every store and starts none if one plan is refused. Otherwise each plan passes through RunPlan,
// which opens the store's entry in the report, and Convert, which picks the destination and then
// has the result verified if asked. The run's account in that entry is the shared state: it
// records how a store ended, and the later steps decide by it. Failures inside a conversion become
// text in the report, so the next store still gets its turn.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "a, b and c", the first few names of a long list and how many more.
std::string Listed(const std::vector<std::string>& names) {
    // Up to five names are all shown, the last joined by "and". With seven, the first five are
    // joined by commas and " and 2 more" follows.
    constexpr std::size_t kShown = 5;
    std::string text;
    const std::size_t shown = std::min(names.size(), kShown);
    for (std::size_t k = 0; k < shown; ++k) {
        if (k > 0) text += k + 1 == shown && names.size() <= kShown ? " and " : ", ";
        text += Quoted(names[k]);
    }
    if (names.size() > kShown) text += " and " + std::to_string(names.size() - kShown) + " more";
    return text;
}

// Gives the format, the number of written mailboxes and the state, as in "1 mailbox, complete"
// after the format. A record still in the state Writing reads as not finished, just like a failed
// one.
std::string Described(const Conversion& conversion) {
    const std::size_t mailboxes = conversion.written.size();
    std::string state;
    switch (conversion.state) {
        case Conversion::State::Complete:
            state = "complete";
            break;
        case Conversion::State::Stopped:
            state = "stopped before its end";
            break;
        case Conversion::State::Writing:
        case Conversion::State::Failed:
            state = "not finished";
            break;
    }
    return conversion.format + ", " + std::to_string(mailboxes) +
           (mailboxes == 1 ? " mailbox, " : " mailboxes, ") + state;
}

// What stands in the destination, and how to go on.
std::string OccupiedText(const std::string& destination, const DestinationReview& review) {
    std::string text = "The destination " + Quoted(destination);
    // The order matters: with a damaged record nothing else is said about the contents, and
    // foreign files are named before another store's conversion. The text has no full stop at its
    // end because both callers go on with the sentence or close it themselves.
    if (!review.damage.empty()) {
        text +=
            " holds a record of what Quillbridge wrote into it that cannot be read (" + review.damage + ")";
    } else if (!review.foreign.empty()) {
        text += " already holds files or folders that Quillbridge did not write: " + Listed(review.foreign);
        if (!review.otherStores.empty()) {
            text += "; and the conversion of another store: " + Listed(review.otherStores);
        }
    } else {
        text += " holds the conversion of another store (" + Listed(review.otherStorePaths) +
                "), or of this store before it changed: " + Listed(review.otherStores);
    }
    return text;
}

std::string RefusalText(const std::string& destination, const DestinationReview& review) {
    // Asked first because --overwrite does not lift this refusal, so the text must not offer it as
    // the other one does.
    if (review.verdict == DestinationReview::Verdict::InsideStore) {
        return "The destination " + Quoted(destination) +
               " is the store's folder or lies inside it: the mail would be written among the store's own "
               "files. Nothing has been written. Choose a folder outside the store.";
    }
    return OccupiedText(destination, review) +
           ". Nothing has been written. Choose an empty folder (or a new one, which is made), or give "
           "--overwrite to write into this one anyway: it replaces only this store's mailboxes there and "
           "leaves everything else as it is.";
}

// The Local Folders of a profile that is to be read only.
ThunderbirdLocalFolders LocalFoldersToRead(const std::string& profile, FileSystem& files) {
    if (!files.DirectoryExists(profile))
        throw Error("There is no Thunderbird profile folder " + Quoted(profile) + ".");
    return FindLocalFolders(profile, files);
}

}  // namespace

// What the job found out about a store and its destination before any run.
struct ConversionJob::Plan {
    FoundStore store;
    std::string destination;
    // Empty when the store's path is empty or the survey failed. Whenever intoFolder is true it is
    // set, which is why the folder steps use it unchecked.
    std::optional<StoreSurvey> survey;
    bool intoFolder = false;  // the destination is a folder that receives files
    DestinationReview review;
    std::string refusal;  // why the store or its destination is refused, if it is
};

ConversionJob::ConversionJob(JobRequest request, JobView& view, RunState& state, FileSystem& files,
                             SecretSources secrets)
    : request_(std::move(request)), view_(view), state_(state), files_(files), secrets_(std::move(secrets)) {
    // Only the first answer: a verification alone may replace the format in Convert, once it has
    // found which one the destination holds.
    report_.format = request_.list ? "list"
                     : IsThunderbirdDestination(request_.destination)
                         ? "thunderbird"
                         : FileFormatName(request_.output.format);
    report_.destination = request_.destination;
    report_.verifyOnly = request_.verify == VerifyMode::Only;
    // A person is told which file failed and why, not "Stream write error".
    files_.WordFailures(FailureWords::Named);
    if (IntoThunderbird() && request_.verify == VerifyMode::Only) {
        // Reading does Thunderbird no harm: the profile is not taken.
        thunderbirdToRead_ = LocalFoldersToRead(ThunderbirdProfileOf(request_.destination), files_);
    } else if (IntoThunderbird()) {
        // One target serves all the stores of the request, so it gets all their identities at the
        // start. At most one of thunderbird_ and thunderbirdToRead_ is ever set, and for a
        // Thunderbird destination exactly one is; JobsOf and ReaderOf rely on that.
        std::vector<StoreIdentity> stores;
        for (const FoundStore& store : request_.stores) stores.push_back(StoreIdentityOf(store.path));
        thunderbird_ = std::make_unique<ThunderbirdTarget>(ThunderbirdProfileOf(request_.destination),
                                                           std::move(stores), files_);
    }
}

// A single store goes straight into the destination. With several, each gets a place of its own
// below it, named by its identity: "out" and the identity "a" give "out/a", with the system's
// separator for a folder. An empty destination stays empty.
std::string ConversionJob::DestinationOf(const FoundStore& store) const {
    const std::string& destination = request_.destination;
    if (request_.stores.size() == 1 || destination.empty()) return destination;
    if (IsImapUrl(destination)) return ImapUrlWithFolder(destination, store.identity);
    if (IntoThunderbird()) return destination + "/" + store.identity;
    return WithTrailingSeparator(destination) + store.identity;
}

// The names the run's own report may have in the folder, for the review of the destination to take
// into account. A report "/out/r.json" gives "r.json" and "r.json.writing" for the folder "/out",
// and nothing for another folder.
std::vector<std::string> ConversionJob::ReportNameIn(const std::string& folder) const {
    const std::string& report = request_.reportPath;
    const std::size_t separator = report.find_last_of(std::string("/") + kDirectorySeparator);
    // A bare file name lies in the current folder, so "r.json" matches when the destination is
    // that folder under whatever path.
    const std::string parent = separator == std::string::npos ? "." : report.substr(0, separator);
    if (report.empty() || AbsolutePath(parent) != AbsolutePath(folder)) return {};
    const std::string name = separator == std::string::npos ? report : report.substr(separator + 1);
    return {name, name + ".writing"};
}

// Surveys the store and then reviews the folder, if one is to receive files. The review needs the
// survey's identity to tell this store's earlier conversion from another's, so a failed survey
// ends the plan with its error as the refusal.
ConversionJob::Plan ConversionJob::PlanOf(const FoundStore& store) const {
    Plan plan;
    plan.store = store;
    plan.destination = DestinationOf(store);
    // An empty text is the run's to refuse, as the window does.
    if (store.path.empty()) return plan;
    if (auto failure = ErrorTextOf([&] { plan.survey = SurveyStore(StoreLayout(store.path), files_); })) {
        plan.refusal = *failure;
        return plan;
    }
    // A verification alone writes nothing, so its folder is looked at as it
    // stands.
    plan.intoFolder = !request_.list && request_.verify != VerifyMode::Only && !IntoThunderbird() &&
                      !plan.destination.empty() && !IsImapUrl(plan.destination);
    if (!plan.intoFolder) return plan;
    plan.review =
        ReviewDestination(plan.destination, plan.survey->identity, files_, ReportNameIn(plan.destination));
    const auto verdict = plan.review.verdict;
    // A destination inside the store is refused in any case; an occupied one only without
    // --overwrite. An occupied folder that gets past here is mentioned in RunPlan instead.
    if (verdict == DestinationReview::Verdict::InsideStore ||
        (verdict == DestinationReview::Verdict::Occupied && !request_.overwrite)) {
        plan.refusal = RefusalText(plan.destination, plan.review);
    }
    return plan;
}

// All plans are made before the first conversion starts, so a refusal of the last store still
// comes before anything is converted for the first.
void ConversionJob::Run(const std::function<bool()>& stopRequested) {
    report_.started = std::chrono::system_clock::now();
    std::vector<Plan> plans;
    for (const FoundStore& store : request_.stores) plans.push_back(PlanOf(store));
    const bool anyRefused =
        std::any_of(plans.begin(), plans.end(), [](const Plan& plan) { return !plan.refusal.empty(); });
    if (anyRefused) {
        Refuse(plans);
    } else {
        for (const Plan& plan : plans) {
            // Asked between stores. Those after the stop get no entry in the report, so Written
            // and Total leave them out.
            if (stopRequested && stopRequested()) {
                stopped_ = true;
                break;
            }
            RunPlan(plan);
        }
    }
    // Only a folder has an absolute path to report; a Thunderbird destination and an IMAP URL stay
    // as they were given.
    if (!request_.list && !IntoThunderbird() && !request_.destination.empty() &&
        !IsImapUrl(request_.destination)) {
        report_.destination = AbsolutePath(request_.destination);
    }
    report_.ended = std::chrono::system_clock::now();
}

// Gives every store an entry that ended as refused, also those with nothing wrong of their own, so
// that the report accounts for the whole request. Only the actual reasons are shown in the view.
void ConversionJob::Refuse(const std::vector<Plan>& plans) {
    refused_ = true;
    for (const Plan& plan : plans) {
        report_.runs.push_back(
            {plan.survey ? plan.survey->identity.path : plan.store.path, plan.destination, {}, {}});
        StoreRun& run = report_.runs.back();
        if (plan.refusal.empty()) {
            run.account.End(RunAccount::Ending::Refused,
                            "Not converted: another store of this run was refused");
        } else {
            run.account.End(RunAccount::Ending::Refused, plan.refusal);
            view_.ShowRefusal(plan.refusal);
        }
    }
}

void ConversionJob::RunPlan(const Plan& plan) {
    const std::string& destination = plan.destination;
    report_.runs.push_back({plan.survey ? plan.survey->identity.path : plan.store.path, destination, {}, {}});
    // A reference into the vector, whose account Convert also passes on by pointer: nothing may be
    // added to report_.runs until this store is done.
    StoreRun& run = report_.runs.back();
    if (plan.survey) {
        // The account learns the survey's message counts before the steps that can fail, so they
        // are there even if the store ends early.
        for (const StoreSurvey::Mailbox& mailbox : plan.survey->mailboxes) {
            run.account.Expect(mailbox.name, mailbox.messages);
        }
    }
    if (auto refusal = VerifyRefusal(plan.store, destination)) {
        run.account.End(RunAccount::Ending::Failed, *refusal);
        view_.ShowFailure(*refusal);
        view_.StoreEnded(run);
        return;
    }
    // Never true for a verification alone, a listing, Thunderbird or IMAP, so none of these makes
    // a folder here.
    if (plan.intoFolder) {
        if (!CreateDirectoryPath(destination)) {
            const std::string failure = "Unable to create the folder " + Quoted(destination) + ": " +
                                        SystemErrorText(LastSystemError());
            run.account.End(RunAccount::Ending::Failed, failure);
            view_.ShowFailure(failure);
            view_.StoreEnded(run);
            return;
        }
        run.destination = AbsolutePath(destination);
        if (const Conversion* earlier = plan.review.Earlier(plan.survey->identity)) {
            run.replacedEarlier = true;
            view_.ShowNote(Quoted(destination) + " holds an earlier conversion of this store (" +
                           Described(*earlier) + "): this run replaces it.");
        }
        // PlanOf refuses an occupied folder unless --overwrite was given, so reaching this point
        // means that it was.
        if (plan.review.verdict == DestinationReview::Verdict::Occupied) {
            view_.ShowNote(OccupiedText(destination, plan.review) +
                           ". As --overwrite asks, this run writes there anyway: it replaces this store's "
                           "mailboxes and leaves everything else as it is.");
        }
    }
    Convert(plan, run);
    if (run.account.HowItEnded() == RunAccount::Ending::Stopped) stopped_ = true;
    view_.StoreEnded(run);
}

bool ConversionJob::IntoThunderbird() const {
    return !request_.list && IsThunderbirdDestination(request_.destination);
}

// A verification alone goes by the format found in the folder, unless one was chosen. In other
// cases, or if none is found, the requested format counts, which after a run is the one just
// written.
FileFormat ConversionJob::FormatOf(const std::string& destination) const {
    if (request_.verify == VerifyMode::Only && !request_.formatChosen) {
        if (const auto found = FileFormatFound(destination, files_)) return *found;
    }
    return request_.output.format;
}

// Zero or less means that no number was chosen, and the default then depends on the destination.
int ConversionJob::JobsFor(const std::string& destination) const {
    return request_.output.jobs > 0 ? request_.output.jobs : DefaultJobs(destination);
}

// Runs one store and leaves the outcome in storeRun. The order of the branches keeps the read-only
// modes from writing: a listing and a verification alone are settled before the upload and the
// conversions are considered. Whatever throws ends the account as failed and skips the
// verification.
void ConversionJob::Convert(const Plan& plan, StoreRun& storeRun) {
    const std::string& destination = plan.destination;
    // The store's links are followed once, here, for the whole run.
    const StoreLayout store(plan.store.path);
    StoreComponents components;
    RunOptions run;
    run.pause = request_.pause;
    run.account = &storeRun.account;
    // A stop that comes once every message is written stops nothing.
    run.noticeLateStop = false;
    // Filled while the messages are converted and compared in Verify afterwards, so it has to live
    // outside the guarded block.
    ExpectedMessages expected;
    if (request_.verify != VerifyMode::Off) run.expected = &expected;
    if (auto failure = ErrorTextOf([&] {
            if (request_.list) {
                ListingDestination listing{store, files_};
                ConvertStore(store, listing, view_, components, state_, files_, run);
            } else if (request_.verify == VerifyMode::Only) {
                // The account's secret is asked for before the store is read.
                if (IsImapUrl(destination)) ImapOf(destination).FindSecret();
                // The store's messages as the destination would give them
                // back, prepared and hashed; nothing is written.
                const ReadBack form = IntoThunderbird()        ? ReadBack::ThunderbirdCopy
                                      : IsImapUrl(destination) ? ReadBack::AsPrepared
                                                               : ReadBackOf(FormatOf(destination));
                if (!request_.formatChosen && !IntoThunderbird())
                    report_.format = FileFormatName(FormatOf(destination));
                const auto digests = MakeDigestDestination(form, store, files_, JobsOf(destination));
                ConvertStore(store, *digests, view_, components, state_, files_, run);
            } else if (IsImapUrl(destination)) {
                ImapOf(destination).Upload(store, view_, components, state_, files_, run);
            } else if (thunderbird_) {
                ConvertIntoThunderbird(store, plan.store, components, run);
                // Taken from the target rather than from a plan's review, since a Thunderbird
                // destination gets no review.
                storeRun.replacedEarlier = thunderbird_->Rerun();
            } else {
                FileOutput output = request_.output;
                output.exact = true;
                output.digests = request_.verify == VerifyMode::AfterRun;
                if (!plan.survey) {
                    // Leaves only the lambda: the verification below still takes place.
                    return ConvertStore(store, destination, view_, components, state_, output, files_, run);
                }
                const FileRecord record{plan.review.record, plan.survey->identity};
                ConvertStore(store, destination, view_, components, state_, output, files_, run, &record);
            }
        })) {
        storeRun.account.End(RunAccount::Ending::Failed, *failure);
        view_.ShowFailure(*failure);
        return;
    }
    if (request_.verify != VerifyMode::Off)
        Verify(plan.store, destination, store.Directory(), expected, storeRun);
}

// Keeps one target and replaces it when the URL changes. The secret found before reading, the
// upload and the reader thus share a target for one store. A call with another URL destroys the
// old target, so don't hold the reference across stores.
ImapTarget& ConversionJob::ImapOf(const std::string& destination) {
    if (!imap_ || imapUrl_ != destination) {
        imap_ = std::make_unique<ImapTarget>(destination, request_.upload, secrets_);
        imapUrl_ = destination;
    }
    return *imap_;
}

// For Thunderbird the number goes by the Local Folders' directory, as the destination text itself
// is not the folder that is read or written.
int ConversionJob::JobsOf(const std::string& destination) const {
    if (!IntoThunderbird()) return JobsFor(destination);
    return JobsFor(thunderbird_ ? thunderbird_->LocalFolders().directory : thunderbirdToRead_->directory);
}

// Null means that the Local Folders hold no conversion of this store, which Verify turns into an
// error. After a run into Thunderbird the target already knows its folder; for a verification
// alone it has to be looked up.
std::unique_ptr<DestinationReader> ConversionJob::ReaderOf(const FoundStore& found,
                                                           const std::string& destination,
                                                           const std::string& storeDirectory) {
    if (IsImapUrl(destination)) return ImapOf(destination).Reader(storeDirectory);
    if (IntoThunderbird()) {
        const StoreIdentity store = StoreIdentityOf(found.path);
        if (thunderbird_) {
            return std::make_unique<ThunderbirdReader>(
                thunderbird_->LocalFolders(), thunderbird_->FolderName(), store, files_, JobsOf(destination));
        }
        const auto folder = ThunderbirdFolderHolding(*thunderbirdToRead_, store, files_);
        if (!folder) return nullptr;
        return std::make_unique<ThunderbirdReader>(*thunderbirdToRead_, *folder, store, files_,
                                                   JobsOf(destination));
    }
    return MakeFileReader(FormatOf(destination), WithTrailingSeparator(destination), files_,
                          JobsFor(destination));
}

// Returns the reason why there is nothing to verify, or nothing if the run may go on. RunPlan asks
// before the store's messages are read, which spares a long read with no result. An IMAP
// destination is not checked here.
std::optional<std::string> ConversionJob::VerifyRefusal(const FoundStore& found,
                                                        const std::string& destination) const {
    // A run asked to verify what it writes still writes into a kind that
    // cannot be read back, and says that it did not verify.
    if (request_.verify != VerifyMode::Only) return std::nullopt;
    if (IntoThunderbird()) {
        const StoreIdentity store = StoreIdentityOf(found.path);
        if (ThunderbirdFolderHolding(*thunderbirdToRead_, store, files_)) return std::nullopt;
        return "There is nothing to verify: Thunderbird's Local Folders " +
               Quoted(thunderbirdToRead_->directory) + " hold no conversion of the store " +
               Quoted(found.path);
    }
    if (!IsImapUrl(destination) && !DirectoryExists(destination)) {
        return "There is nothing to verify: no folder " + Quoted(destination);
    }
    return std::nullopt;
}

// Compares what the run expected with what the destination gives back. A destination that cannot
// be read is shown as a failure and leaves run.verification empty, but the account keeps the
// ending it had.
void ConversionJob::Verify(const FoundStore& found, const std::string& destination,
                           const std::string& storeDirectory, const ExpectedMessages& expected,
                           StoreRun& run) {
    const RunAccount::Ending ending = run.account.HowItEnded();
    if (ending == RunAccount::Ending::Stopped) return view_.ShowNotice("Not verified: the run was stopped");
    // Without the whole store's digests a check would miss what is not there.
    if (request_.verify == VerifyMode::Only && ending != RunAccount::Ending::Completed) {
        return view_.ShowNotice("Not verified: the store could not be read to its end");
    }
    if (auto failure = ErrorTextOf([&] {
            const std::unique_ptr<DestinationReader> reader = ReaderOf(found, destination, storeDirectory);
            if (!reader) throw Error("it holds no conversion of the store " + Quoted(found.path));
            // The qualification is needed: inside the class, plain Verify would find this method
            // and not the free function.
            run.verification = qb::Verify(expected, *reader);
        })) {
        view_.ShowFailure("The verification could not read the destination: " + *failure);
        return;
    }
    view_.ShowVerification(*run.verification);
}

// Tells the target how the store ended on both ways out. A thrown error is reported as Failed and
// passed on, so that Convert can record its text; otherwise the account's ending decides, and
// anything but Completed or Stopped counts as Failed.
void ConversionJob::ConvertIntoThunderbird(const StoreLayout& store, const FoundStore& found,
                                           StoreComponents& components, const RunOptions& run) {
    const StoreIdentity identity = StoreIdentityOf(found.path);
    // Empty for a single store; with several, each has a folder of its own, as in DestinationOf.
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

// Sums the stores that have an entry in the report, so it is 0 before Run has opened the first.
std::int32_t ConversionJob::Written() const {
    return std::accumulate(report_.runs.begin(), report_.runs.end(), 0,
                           [](std::int32_t sum, const StoreRun& run) { return sum + run.account.Written(); });
}

std::int32_t ConversionJob::Total() const {
    return std::accumulate(
        report_.runs.begin(), report_.runs.end(), 0,
        [](std::int32_t sum, const StoreRun& run) { return sum + run.account.Messages(); });
}

}  // namespace qb
