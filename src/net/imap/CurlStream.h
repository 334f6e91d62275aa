// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qb::imap {

// Where to connect and whom to trust.
struct Endpoint {
    bool tls = true;  // imaps: TLS from the first byte
    std::string host;
    int port = 993;
    // PEM text of CAs trusted besides the system's (a self-hosted server's).
    std::string extraCaPem;
    std::chrono::milliseconds connectTimeout{30000};
};

// Why a connection could not be made.
enum class ConnectFailure {
    Unreachable,  // refused, reset, timed out, name unknown: worth another try later
    Untrusted,    // the certificate or its host name did not verify: never worth another
};

// One byte stream to the server through libcurl's connect-only mode: curl
// resolves, connects, verifies the certificate and its host name (against
// the system's trust store and the extra CAs, always: no switch turns that
// off) and reads the server's greeting; after that the stream is ours.
// Movable, not copyable; the connection closes with it.
class CurlStream {
public:
    struct Failure {
        ConnectFailure kind;
        std::string message;
    };
    // Connects; on failure `failure` tells why and the stream is closed.
    CurlStream(const Endpoint& endpoint, Failure& failure);
    ~CurlStream();
    CurlStream(CurlStream&&) noexcept;
    CurlStream& operator=(CurlStream&&) noexcept;
    CurlStream(const CurlStream&) = delete;
    CurlStream& operator=(const CurlStream&) = delete;

    bool Connected() const noexcept { return curl_ != nullptr; }
    // Sends what the connection takes now without waiting: the count of
    // bytes taken, maybe 0. Throws Error when the connection is lost.
    std::size_t SendSome(std::string_view bytes);
    // Receives what has come, without waiting: the count of bytes, maybe 0.
    // Throws Error when the connection is lost or the server closed it.
    std::size_t ReceiveSome(char* buffer, std::size_t size);
    // Waits until bytes may have come, or (`wantToSend`) the connection takes
    // more; false when `timeout` passed first.
    bool Wait(bool wantToSend, std::chrono::milliseconds timeout) const;
    // Closes the connection now.
    void Close() noexcept;

private:
    void* curl_ = nullptr;  // a CURL easy handle
    std::string host_;
};

// libcurl's process-wide set-up, once, before any thread uses it; also
// Winsock's on Windows. Safe to call again.
void InitialiseCurl();

}  // namespace qb::imap
