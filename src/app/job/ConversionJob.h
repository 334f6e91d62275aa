// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "find/StoreFinder.h"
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
    // With VerifyMode::Only: false lets what the destination holds tell its
    // file format, in place of `output.format`.
    bool formatChosen = true;
    VerifyMode verify = VerifyMode::Off;
    UploadSettings upload;
    std::chrono::milliseconds pause{0};
};

// The conversion of one or more stores, as the console tool and the
// assistant window run it: each store in turn into its destination, its
// reports through the view, what became of it in the report. An error that
// ends one store's run is shown through the view (ShowFailure) and recorded;
// it does not escape.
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
    // Written messages and messages in the stores, over every store run.
    std::int32_t Written() const;
    std::int32_t Total() const;
    // The Thunderbird profile's folder being written, when the destination
    // is Thunderbird and the job writes.
    const ThunderbirdTarget* Thunderbird() const noexcept { return thunderbird_.get(); }

private:
    // Where the messages of `store` go.
    std::string DestinationOf(const FoundStore& store) const;
    void Convert(const FoundStore& found, const std::string& destination, StoreRun& run);
    void ConvertIntoThunderbird(const StoreLayout& store, const FoundStore& found,
                                StoreComponents& components, const RunOptions& run);
    // Reads the destination back and compares it with `expected`, unless the
    // run's ending leaves nothing to hold it against.
    void Verify(const FoundStore& found, const std::string& destination, const ExpectedMessages& expected,
                StoreRun& run);
    FileFormat FormatOf(const std::string& destination) const;
    // Whether the destination is a Thunderbird profile.
    bool IntoThunderbird() const;
    // The reader of what `destination` holds of `found`'s messages; null for
    // a kind that cannot be read back.
    std::unique_ptr<DestinationReader> ReaderOf(const FoundStore& found,
                                                const std::string& destination) const;
    // Why a verification alone cannot be made of `destination`.
    std::optional<std::string> VerifyRefusal(const FoundStore& found, const std::string& destination) const;

    const JobRequest request_;
    JobView& view_;
    RunState& state_;
    FileSystem& files_;
    const SecretSources secrets_;
    RunReport report_;
    std::unique_ptr<ThunderbirdTarget> thunderbird_;
    // --verify-only of a Thunderbird profile: its Local Folders, read and
    // never written, the profile not taken from Thunderbird.
    std::optional<ThunderbirdLocalFolders> thunderbirdToRead_;
};

}  // namespace qb
