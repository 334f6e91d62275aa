// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "imap/ByteStream.h"
#include "imap/Endpoint.h"

namespace qb::imap {

// One byte stream to the server through libcurl's connect-only mode: curl
// resolves, connects, verifies the certificate and its host name (against
// the system's trust store and the extra CAs, always: no switch turns that
// off) and reads the server's greeting; after that the stream is ours. The
// connection closes with the object.
class CurlStream final : public ByteStream {
public:
    // Connects. Throws ConnectionLost when the server cannot be reached now,
    // Error when its certificate is not trusted or libcurl cannot be set up.
    explicit CurlStream(const Endpoint& endpoint);

    std::size_t SendSome(std::string_view bytes) override;
    std::size_t ReceiveSome(char* buffer, std::size_t size) override;
    bool Wait(bool wantToSend, std::chrono::milliseconds timeout) override;

private:
    struct Cleanup {
        void operator()(void* curl) const noexcept;
    };
    std::unique_ptr<void, Cleanup> curl_;  // a CURL easy handle
    std::string host_;
};

// libcurl's process-wide set-up, once, before any thread uses it; also
// Winsock's on Windows. Safe to call again.
void InitialiseCurl();

}  // namespace qb::imap
