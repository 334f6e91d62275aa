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
    // The store's mailboxes in the order the run comes to them, when known:
    // their folders are named before the first message goes, so that names
    // that meet on the server are told apart from the start.
    std::vector<std::string> mailboxes;
    // Tries in a row to connect again, over all connections, without a
    // message stored in between; when they are used up the upload ends.
    int reconnectTries = 5;
    // The wait before each of those tries: the first, the second, ..., the
    // last one for every try after; none longer than the response timeout.
    std::vector<std::chrono::milliseconds> reconnectDelays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                           std::chrono::seconds(4), std::chrono::seconds(8)};
    // How long after a message was sent it is looked up, when its outcome
    // was lost: a server may still be storing what it had received whole
    // from a client that is gone. No longer than the response timeout.
    std::chrono::milliseconds inDoubtSettle = std::chrono::seconds(10);
    // How long a connection may go without progress (a command completed,
    // bytes of one taken) while commands wait; keepalive responses do not
    // count. Also the time a connection may take to be made.
    std::chrono::milliseconds responseTimeout = std::chrono::seconds(60);
    // MULTIAPPEND batches, where the server offers it with LITERAL+.
    bool multiAppend = true;
    std::size_t batchMessages = 64;
    std::size_t batchBytes = std::size_t{8} << 20;
    // What the messages in flight may hold together, unless three times
    // the largest message is more.
    std::size_t byteBudget = std::size_t{64} << 20;
    // Each message stored carries its digest (Delivery::digest), for a
    // verification after the upload.
    bool digests = false;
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
