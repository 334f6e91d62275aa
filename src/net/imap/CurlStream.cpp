// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/CurlStream.h"

#include <curl/curl.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <mutex>
#include <utility>

#include "common/Error.h"
#include "files/FileLayer.h"

namespace qb::imap {
namespace {

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

// The system's CA bundle as curl would read it. Giving curl a CA blob makes
// it skip its CA file (though not its CA folder), so the blob carries both.
std::string SystemCaBundle(CURL* curl) {
    char* path = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &path) != CURLE_OK || path == nullptr) return "";
    try {
        InputFile file(path);
        std::string bundle(static_cast<std::size_t>(file.Size()), '\0');
        file.ReadExact(bundle.data(), bundle.size());
        return bundle;
    } catch (const Error&) {
        return "";  // no bundle there: the CA folder and the extra CAs remain
    }
}

CurlStream::Failure Unreachable(std::string message) {
    return {ConnectFailure::Unreachable, std::move(message)};
}

std::string Where(const Endpoint& endpoint) { return endpoint.host + ":" + std::to_string(endpoint.port); }

}  // namespace

void InitialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) throw Error("libcurl cannot be initialised");
    });
}

CurlStream::CurlStream(const Endpoint& endpoint, Failure& failure) : host_(endpoint.host) {
    InitialiseCurl();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        failure = Unreachable("libcurl cannot make a connection");
        return;
    }
    curl_ = curl;
    // A host name in brackets is an IPv6 address.
    const bool ipv6 = endpoint.host.find(':') != std::string::npos;
    const std::string url = std::string(endpoint.tls ? "imaps://" : "imap://") + (ipv6 ? "[" : "") +
                            endpoint.host + (ipv6 ? "]" : "") + ":" + std::to_string(endpoint.port) + "/";
    char errorText[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(endpoint.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    std::string trusted;
    if (!endpoint.extraCaPem.empty()) {
        trusted = SystemCaBundle(curl) + "\n" + endpoint.extraCaPem;
        curl_blob blob{trusted.data(), trusted.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_OK) return;

    const std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            failure = {
                ConnectFailure::Untrusted,
                "The certificate of " + endpoint.host + " is not trusted (" + detail +
                    "); nothing was uploaded. For a server with a certificate of its own CA, give that CA "
                    "with --imap-ca-file"};
            break;
        case CURLE_SSL_CONNECT_ERROR:
            // Also a server that breaks off the handshake while it starts up.
            failure = Unreachable("No secure connection to " + Where(endpoint) + " (" + detail + ")");
            break;
        default:
            failure = Unreachable("No connection to " + Where(endpoint) + " (" + detail + ")");
            break;
    }
    Close();
}

CurlStream::~CurlStream() { Close(); }

CurlStream::CurlStream(CurlStream&& other) noexcept
    : curl_(std::exchange(other.curl_, nullptr)), host_(std::move(other.host_)) {}

CurlStream& CurlStream::operator=(CurlStream&& other) noexcept {
    if (this != &other) {
        Close();
        curl_ = std::exchange(other.curl_, nullptr);
        host_ = std::move(other.host_);
    }
    return *this;
}

void CurlStream::Close() noexcept {
    if (curl_ != nullptr) curl_easy_cleanup(Handle(std::exchange(curl_, nullptr)));
}

std::size_t CurlStream::SendSome(std::string_view bytes) {
    if (curl_ == nullptr) throw Error("The connection to " + host_ + " is closed");
    std::size_t sent = 0;
    const CURLcode code = curl_easy_send(Handle(curl_), bytes.data(), bytes.size(), &sent);
    if (code == CURLE_AGAIN) return 0;
    if (code != CURLE_OK)
        throw Error("The connection to " + host_ + " was lost (" + curl_easy_strerror(code) + ")");
    return sent;
}

std::size_t CurlStream::ReceiveSome(char* buffer, std::size_t size) {
    if (curl_ == nullptr) throw Error("The connection to " + host_ + " is closed");
    std::size_t received = 0;
    const CURLcode code = curl_easy_recv(Handle(curl_), buffer, size, &received);
    if (code == CURLE_AGAIN) return 0;
    if (code != CURLE_OK)
        throw Error("The connection to " + host_ + " was lost (" + curl_easy_strerror(code) + ")");
    if (received == 0) throw Error("The server " + host_ + " closed the connection");
    return received;
}

bool CurlStream::Wait(bool wantToSend, std::chrono::milliseconds timeout) const {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_ == nullptr || curl_easy_getinfo(Handle(curl_), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD) {
        return true;  // the next send or receive tells what is wrong
    }
#ifdef _WIN32
    WSAPOLLFD watched{socket, static_cast<SHORT>(POLLRDNORM | (wantToSend ? POLLWRNORM : 0)), 0};
    return WSAPoll(&watched, 1, static_cast<INT>(timeout.count())) != 0;
#else
    pollfd watched{socket, static_cast<short>(POLLIN | (wantToSend ? POLLOUT : 0)), 0};
    return ::poll(&watched, 1, static_cast<int>(timeout.count())) != 0;
#endif
}

}  // namespace qb::imap
