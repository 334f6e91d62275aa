// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "find/StoreFinder.h"
#include "find/StoreSurvey.h"
#include "find/ThunderbirdLocalFolders.h"
#include "job/ImapTarget.h"
#include "job/JobView.h"
#include "job/RunReport.h"
#include "output/FileOutput.h"
#include "output/ThunderbirdTarget.h"
#include "run/ConvertStore.h"
#include "run/RunState.h"
#include "verify/DestinationReader.h"

namespace qb {

class ExpectedMessages;
class FileSystem;
class StoreLayout;

// Whether the messages are read back from the destination and compared with
// the store's.
enum class VerifyMode {
    Off,
    AfterRun,  // each message the run counted as written (--verify)
    Only,      // a destination written before, against the whole store; nothing written (--verify-only)
};

// What a person asked to be converted, and where to.
struct JobRequest {
    std::vector<FoundStore> stores;
    // A folder, an imap:// or imaps:// URL, or "thunderbird" (the default
    // profile) or "thunderbird:PROFILE_FOLDER"; with several stores each goes
    // into a folder of its identity's name below it. Empty with `list`.
    std::string destination;
    // List what each store holds and write nothing.
    bool list = false;
    FileOutput output;
    // Write into a destination folder that holds what this program did not
    // write, or another store's conversion: the store's mailboxes are
    // replaced there, everything else stays.
    bool overwrite = false;
    // With VerifyMode::Only: false lets what the destination holds tell its
    // file format, in place of `output.format`.
    bool formatChosen = true;
    VerifyMode verify = VerifyMode::Off;
    UploadSettings upload;
    std::chrono::milliseconds pause{0};
    // The report the caller writes, which may lie in a destination folder
    // (and its rerun takes it for its own).
    std::string reportPath;
};

// The conversion of one or more stores, as the console tool and the
// assistant window run it: each store in turn into its destination, its
// reports through the view, what became of it in the report. Every store and
// destination is looked at before anything is written: a store database
// that is no store, a destination inside a store, or one that holds what
// this program did not write or another store's conversion (unless
// `overwrite`) is refused (ShowRefusal), and then no store is converted. A
// destination folder gets the record of what was written into it
// (ConversionRecord); a rerun of the same store replaces its earlier
// conversion and says so (ShowNote). Files are written exactly
// (FileOutput::exact), their failures named with the system's reason. An
// error that ends one store's run is shown through the view (ShowFailure)
// and recorded; it does not escape.
class ConversionJob {
public:
    // `view`, `state` and `files` must outlive the job. A Thunderbird
    // profile is taken here and held for the job's life: throws Error, with
    // nothing written, when it cannot be written into (Thunderbird has it
    // open, no profile or no Local Folders). To verify it alone the profile
    // is only read, also while Thunderbird has it open: throws Error when
    // there is no profile or no Local Folders.
    ConversionJob(JobRequest request, JobView& view, RunState& state, FileSystem& files,
                  SecretSources secrets = SystemSecretSources());

    // Converts the stores in turn. `stopRequested` is asked before each
    // store: once it says yes no further store is begun.
    void Run(const std::function<bool()>& stopRequested);

    const JobRequest& Request() const noexcept { return request_; }
    RunReport& Report() noexcept { return report_; }
    const RunReport& Report() const noexcept { return report_; }
    // Written messages and messages in the stores, over every store run.
    std::int32_t Written() const;
    std::int32_t Total() const;
    // The job refused a store or a destination, and wrote nothing.
    bool Refused() const noexcept { return refused_; }
    // A stop kept a run, or a store, from its end.
    bool Stopped() const noexcept { return stopped_; }
    // The Thunderbird profile's folder being written, when the destination
    // is Thunderbird and the job writes.
    const ThunderbirdTarget* Thunderbird() const noexcept { return thunderbird_.get(); }

private:
    struct Plan;

    // Where the messages of `store` go.
    std::string DestinationOf(const FoundStore& store) const;
    Plan PlanOf(const FoundStore& store) const;
    // The report's name, when it lies at the top of `folder`.
    std::vector<std::string> ReportNameIn(const std::string& folder) const;
    void Refuse(const std::vector<Plan>& plans);
    void RunPlan(const Plan& plan);
    void Convert(const Plan& plan, StoreRun& run);
    void ConvertIntoThunderbird(const StoreLayout& store, const FoundStore& found,
                                StoreComponents& components, const RunOptions& run);
    // Reads the destination back and compares it with `expected`, unless the
    // run's ending leaves nothing to hold it against.
    void Verify(const FoundStore& found, const std::string& destination, const std::string& storeDirectory,
                const ExpectedMessages& expected, StoreRun& run);
    FileFormat FormatOf(const std::string& destination) const;
    // The writers and readers for `destination`: as asked, else the default
    // for its file system.
    int JobsFor(const std::string& destination) const;
    // The same for a Thunderbird profile: the file system of its Local Folders.
    int JobsOf(const std::string& destination) const;
    // Whether the destination is a Thunderbird profile.
    bool IntoThunderbird() const;
    // The reader of what `destination` holds of `found`'s messages; null
    // for a Thunderbird profile that holds no conversion of it. Throws Error
    // when it cannot be made (the account's secret not found).
    std::unique_ptr<DestinationReader> ReaderOf(const FoundStore& found, const std::string& destination,
                                                const std::string& storeDirectory);
    // The IMAP account of `destination`, whose secret is found once for the
    // upload and the verification after it.
    ImapTarget& ImapOf(const std::string& destination);
    // Why a verification alone cannot be made of `destination`.
    std::optional<std::string> VerifyRefusal(const FoundStore& found, const std::string& destination) const;

    const JobRequest request_;
    JobView& view_;
    RunState& state_;
    FileSystem& files_;
    const SecretSources secrets_;
    RunReport report_;
    std::unique_ptr<ThunderbirdTarget> thunderbird_;
    std::unique_ptr<ImapTarget> imap_;  // the last store's account
    std::string imapUrl_;               // its URL
    bool refused_ = false;
    bool stopped_ = false;
    // --verify-only of a Thunderbird profile: its Local Folders, read and
    // never written, the profile not taken from Thunderbird.
    std::optional<ThunderbirdLocalFolders> thunderbirdToRead_;
};

}  // namespace qb
