// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FileConversion.h"

#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"

namespace qb {

// Starts a run into files. The overload taking a StoreLayout turns down an unnamed store or an
// empty output text with a notice, then builds the destination and hands it to the ConvertStore
// that takes a Destination. The overload taking two texts sets up the layout, file system and
// options and calls that one. While `state` is Running, a call returns without a notice.
void ConvertStore(const StoreLayout& store, const std::string& outputDirectory, RunView& view,
                  StoreComponents& components, RunState& state, const FileOutput& output, FileSystem& files,
                  const RunOptions& options) {
    if (state.Running) return;
    if (store.Unnamed()) return view.ShowErrorNotice("Incredimail Message Store Dir is empty");
    if (outputDirectory.empty()) return view.ShowErrorNotice("Output Directory is empty");

    // EmlFormat puts the mailbox name straight behind the output directory, so the separator must
    // already be there.
    state.OutputDir = WithTrailingSeparator(outputDirectory);
    // Workers may read one attachment at the same time.
    if (output.jobs > 1) files.ShareReads(true);
    const std::unique_ptr<Destination> destination =
        MakeFileDestination(output, state.OutputDir, store, files);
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
