// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace qb::imap {

struct Endpoint;

// The bytes to and from an IMAP server, from just after its greeting: what
// an ImapSession reads and writes. CurlStream is the real one; tests put
// streams of their own between (one that fails after so many bytes, stalls,
// or cuts a line). The connection closes with the object. Not for use by two
// threads at once.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Sends what the connection takes now, without waiting: the count of
    // bytes taken, maybe 0. Throws ConnectionLost when the connection is lost.
    virtual std::size_t SendSome(std::string_view bytes) = 0;
    // Receives what has come, without waiting: the count of bytes, maybe 0.
    // Throws ConnectionLost when the connection is lost or the server
    // closed it.
    virtual std::size_t ReceiveSome(char* buffer, std::size_t size) = 0;
    // Waits until bytes may have come, or (`wantToSend`) the connection
    // takes more; false when `timeout` passed first.
    virtual bool Wait(bool wantToSend, std::chrono::milliseconds timeout) = 0;
};

// Makes the stream of a new connection; throws as CurlStream's constructor
// does.
using Connector = std::function<std::unique_ptr<ByteStream>(const Endpoint& endpoint)>;

// The real connector: a CurlStream to the endpoint.
std::unique_ptr<ByteStream> ConnectWithCurl(const Endpoint& endpoint);

}  // namespace qb::imap
