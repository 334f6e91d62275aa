// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/RecordingDestination.h"

#include "files/PathNames.h"
#include "output/WrittenFiles.h"

namespace qb {

// Keeps the record ahead of the files: the constructor writes it as Writing, and BeginMailbox adds
// a mailbox's entries before the inner destination begins it. The paths gathered in writtenNow_ on
// the way let End tell this run's entries from those of earlier runs. Finish does not call End, so
// the caller has to do so after the run.
RecordingDestination::RecordingDestination(Destination& inner, std::string folder, ConversionRecord record,
                                           StoreIdentity store, std::string format, EntriesOf entriesOf,
                                           FileSystem& files)
    : inner_(inner),
      folder_(std::move(folder)),
      record_(std::move(record)),
      store_(std::move(store)),
      entriesOf_(std::move(entriesOf)),
      files_(files) {
    Conversion& ours = record_.Of(store_);
    ours.format = std::move(format);
    ours.state = Conversion::State::Writing;
    Write();
}

Conversion& RecordingDestination::Ours() { return record_.Of(store_); }

void RecordingDestination::Write() { record_.Write(folder_, files_); }

std::optional<std::string> RecordingDestination::BeginMailbox(const std::string& mailbox) {
    bool added = false;
    for (const WrittenEntry& entry : entriesOf_(mailbox)) {
        // A path already recorded in this run is skipped, so a mailbox that comes back causes no
        // further write of the record.
        if (!writtenNow_.insert(entry.path).second) continue;
        record_.Add(Ours(), entry);
        added = true;
    }
    if (added) Write();
    return inner_.BeginMailbox(mailbox);
}

void RecordingDestination::End(Conversion::State state) {
    Conversion& ours = Ours();
    // With another state the earlier entries stay, since such a run may not have reached their
    // mailboxes.
    if (state == Conversion::State::Complete) {
        const std::string destination = WithTrailingSeparator(folder_);
        std::vector<WrittenEntry> kept;
        for (const WrittenEntry& entry : ours.written) {
            if (writtenNow_.count(entry.path)) {
                kept.push_back(entry);
            } else {
                RemoveWrittenEntry(destination, entry, files_);
            }
        }
        // Replaced only after the loop, so that when a removal throws, the record still names the
        // old entries.
        ours.written = std::move(kept);
    }
    ours.state = state;
    Write();
}

}  // namespace qb
