// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FileConversion.h"

#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"
#include "output/RecordingDestination.h"

namespace qb {

namespace {

Conversion::State StateAfter(const RunAccount& account) {
    switch (account.HowItEnded()) {
        case RunAccount::Ending::Completed:
            return Conversion::State::Complete;
        case RunAccount::Ending::Stopped:
            return Conversion::State::Stopped;
        case RunAccount::Ending::ErrorNotice:
        case RunAccount::Ending::Failed:
        case RunAccount::Ending::Refused:
            break;
    }
    return Conversion::State::Failed;
}

void ConvertRecorded(const StoreLayout& store, Destination& destination, RunView& view,
                     StoreComponents& components, RunState& state, const FileOutput& output,
                     FileSystem& files, const RunOptions& options, const FileRecord& record) {
    RecordingDestination recording(
        destination, state.OutputDir, record.record, record.store, FileFormatName(output.format),
        [format = output.format](const std::string& mailbox) { return FileFormatEntries(format, mailbox); },
        files);
    try {
        ConvertStore(store, recording, view, components, state, files, options);
    } catch (...) {
        // The run's own error is the one to tell.
        try {
            recording.End(Conversion::State::Failed);
        } catch (...) {
        }
        throw;
    }
    recording.End(options.account ? StateAfter(*options.account) : Conversion::State::Complete);
}

}  // namespace

void ConvertStore(const StoreLayout& store, const std::string& outputDirectory, RunView& view,
                  StoreComponents& components, RunState& state, const FileOutput& output, FileSystem& files,
                  const RunOptions& options, const FileRecord* record) {
    if (state.Running) return;
    if (store.Unnamed()) return view.ShowErrorNotice("Incredimail Message Store Dir is empty");
    if (outputDirectory.empty()) return view.ShowErrorNotice("Output Directory is empty");

    state.OutputDir = WithTrailingSeparator(outputDirectory);
    const std::unique_ptr<Destination> destination =
        MakeFileDestination(output, state.OutputDir, store, files);
    if (record)
        return ConvertRecorded(store, *destination, view, components, state, output, files, options, *record);
    ConvertStore(store, *destination, view, components, state, files, options);
}

void ConvertStore(const std::string& storeDirectory, const std::string& outputDirectory, RunView& view,
                  StoreComponents& components, RunState& state, std::chrono::milliseconds pause) {
    // The store's links are followed once, here, for the whole run.
    const StoreLayout store(storeDirectory);
    FileSystem files;
    RunOptions options;
    options.pause = pause;
    ConvertStore(store, outputDirectory, view, components, state, FileOutput{}, files, options);
}

}  // namespace qb
