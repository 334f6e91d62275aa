// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "output/ConversionRecord.h"
#include "output/Destination.h"

namespace qb {

class FileSystem;

// A destination that keeps the record (ConversionRecord) of what the
// destination it wraps writes into a folder: when the run enters a mailbox,
// the files and folders that mailbox's messages go to are added to the
// store's conversion in the record, and the record is written, before any of
// them is made, so that the record names them also when the program dies.
// Everything else goes to the wrapped destination as it comes.
class RecordingDestination : public Destination {
public:
    // What a mailbox's messages are written to, below the folder.
    using EntriesOf = std::function<std::vector<WrittenEntry>(const std::string& mailbox)>;

    // Takes the folder's `record` as it stands (empty for a new folder) and
    // writes it with the conversion of `store` in `format` marked Writing; an
    // earlier conversion of the same store keeps its entries until End.
    // `inner` and `files` must outlive it. Throws Error when the record
    // cannot be written.
    RecordingDestination(Destination& inner, std::string folder, ConversionRecord record, StoreIdentity store,
                         std::string format, EntriesOf entriesOf, FileSystem& files);

    // Records the mailbox's entries, then begins it at the wrapped
    // destination. Throws Error when the record cannot be written.
    std::optional<std::string> BeginMailbox(const std::string& mailbox) override;
    bool HasRoomFor(std::size_t size) const override { return inner_.HasRoomFor(size); }
    void Submit(OutgoingMessage message) override { inner_.Submit(std::move(message)); }
    std::optional<Delivery> TakeCompleted(bool wait) override { return inner_.TakeCompleted(wait); }
    void Finish() override { inner_.Finish(); }
    void Abandon() noexcept override { inner_.Abandon(); }

    // After the run: the conversion's state into the record. A Complete run
    // first removes what the store's earlier runs wrote and this one did not
    // write again (a mailbox the store no longer has, the other format's
    // files), so that the folder holds what a fresh conversion writes.
    // Throws Error when a file cannot be removed or the record written.
    void End(Conversion::State state);

private:
    Conversion& Ours();
    void Write();

    Destination& inner_;
    const std::string folder_;
    ConversionRecord record_;
    const StoreIdentity store_;
    const EntriesOf entriesOf_;
    FileSystem& files_;
    std::set<std::string> writtenNow_;  // the entries' paths this run recorded
};

}  // namespace qb
