// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "imap/ByteStream.h"

namespace qb::imap {

// How an upload goes.
struct UploadOptions {
    // Connections that append, each working its own folders; one more asks
    // for the folders.
    int connections = 4;
    // The folder that takes the mailboxes, levels parted by "/" (UTF-8);
    // empty: the mailboxes go to the top level.
    std::string prefix;
    // The waits before each new try when a connection was lost; when they
    // are used up the upload ends.
    std::vector<std::chrono::milliseconds> reconnectDelays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                           std::chrono::seconds(4), std::chrono::seconds(8)};
    // How long after a message was sent it is looked up, when its outcome
    // was lost: a server may still be storing what it had received whole
    // from a client that is gone.
    std::chrono::milliseconds inDoubtSettle = std::chrono::seconds(10);
    // How long the server may stay silent while a command waits for it.
    std::chrono::milliseconds responseTimeout = std::chrono::seconds(120);
    // MULTIAPPEND batches, where the server offers it with LITERAL+.
    bool multiAppend = true;
    std::size_t batchMessages = 64;
    std::size_t batchBytes = std::size_t{8} << 20;
    // What the messages in flight may hold together, unless three times
    // the largest message is more.
    std::size_t byteBudget = std::size_t{64} << 20;
    // Asked, from any connection's thread, while a connection waits to be
    // made again: true ends the wait and the upload. Nothing: never.
    std::function<bool()> stopped;
    // Shows a line about the upload (a connection made again), on the run's
    // thread. Nothing: the lines are dropped.
    std::function<void(const std::string& line)> notify;
    // How connections are made: through libcurl, unless a test puts a stream
    // of its own between.
    Connector connect = ConnectWithCurl;
};

}  // namespace qb::imap
