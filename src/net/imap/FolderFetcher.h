// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imap/ImapAccount.h"
#include "imap/UploadOptions.h"

namespace qb::imap {

// Reads back every message of some folders of an account, as a mail reader
// gets it (BODY.PEEK[], which leaves the messages unread), in pipelined
// batches (UID FETCH of a set of messages) over `options.connections`
// connections side by side. Each message's bytes are handed on as they come
// and let go, so that what is held is a few batches per connection,
// whatever the folders hold. A connection lost is made again within a
// retry budget of its own (a batch fetched renews it), and its batches go
// to the others meanwhile.
class FolderFetcher {
public:
    // What one folder held when it was read, in UID order.
    struct Folder {
        bool exists = false;
        std::uint32_t uidValidity = 0;
        std::vector<std::uint32_t> uids;
        std::vector<std::uint64_t> sizes;  // RFC822.SIZE
    };
    // Gets the bytes of message `index` of folder `folder` (both places in
    // the lists given and returned); called from the connections' threads,
    // at the same time for different messages, once for each message that
    // was still there when its batch came.
    using Take = std::function<void(std::size_t folder, std::size_t index, std::string_view bytes)>;

    // Everything given must outlive the object.
    FolderFetcher(const ImapAccount& account, const UploadOptions& options);

    // Lists the folders (names as the server has them), then fetches their
    // messages. Throws Error when the account cannot be read (a login
    // refused) or a connection is lost beyond the budget.
    std::vector<Folder> Read(const std::vector<std::string>& folders, const Take& take);

private:
    const ImapAccount& account_;
    const UploadOptions& options_;
};

}  // namespace qb::imap
