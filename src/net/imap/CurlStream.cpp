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
#include "imap/ConnectionLost.h"

namespace qb::imap {
namespace {

// Every option this program sets is one that its libcurl has: a refusal
// means a libcurl built without what the upload needs (TLS, say).
void CheckCurl(CURLcode code, const char* option) {
    if (code != CURLE_OK) {
        throw Error(std::string("libcurl cannot set ") + option + " (" + curl_easy_strerror(code) + ")");
    }
}

// The system's CA bundle as curl would read it. Giving curl a CA blob makes
// it skip its CA file (though not its CA folder), so the blob carries both.
std::string SystemCaBundle(CURL* curl) {
    char* path = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &path) != CURLE_OK || path == nullptr) return "";
    try {
        return ReadWholeFile(path);
    } catch (const Error&) {
        return "";  // no bundle there: the CA folder and the extra CAs remain
    }
}

std::string Where(const Endpoint& endpoint) { return endpoint.host + ":" + std::to_string(endpoint.port); }

[[noreturn]] void ThrowConnectFailure(CURLcode code, const std::string& detail, const Endpoint& endpoint) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            throw Error("The certificate of " + endpoint.host + " is not trusted (" + detail +
                        "); nothing was uploaded. For a server with a certificate of its own CA, give that "
                        "CA with --imap-ca-file");
        case CURLE_SSL_CONNECT_ERROR:
            // Also a server that breaks off the handshake while it starts up.
            throw ConnectionLost("No secure connection to " + Where(endpoint) + " (" + detail + ")");
        default:
            throw ConnectionLost("No connection to " + Where(endpoint) + " (" + detail + ")");
    }
}

}  // namespace

void InitialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) throw Error("libcurl cannot be initialised");
    });
}

void CurlStream::Cleanup::operator()(void* curl) const noexcept {
    curl_easy_cleanup(static_cast<CURL*>(curl));
}

std::unique_ptr<ByteStream> ConnectWithCurl(const Endpoint& endpoint) {
    return std::make_unique<CurlStream>(endpoint);
}

CurlStream::CurlStream(const Endpoint& endpoint) : host_(endpoint.host) {
    InitialiseCurl();
    // Before the handle, which may write into it until it is cleaned up.
    char errorText[CURL_ERROR_SIZE] = "";
    std::unique_ptr<void, Cleanup> curl(curl_easy_init());
    if (!curl) throw Error("libcurl cannot make a connection");
    CURL* const handle = curl.get();
    // A host name in brackets is an IPv6 address.
    const bool ipv6 = endpoint.host.find(':') != std::string::npos;
    const std::string url = std::string(endpoint.tls ? "imaps://" : "imap://") + (ipv6 ? "[" : "") +
                            endpoint.host + (ipv6 ? "]" : "") + ":" + std::to_string(endpoint.port) + "/";
    CheckCurl(curl_easy_setopt(handle, CURLOPT_URL, url.c_str()), "CURLOPT_URL");
    CheckCurl(curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L), "CURLOPT_CONNECT_ONLY");
    CheckCurl(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText), "CURLOPT_ERRORBUFFER");
    CheckCurl(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                               static_cast<long>(endpoint.connectTimeout.count())),
              "CURLOPT_CONNECTTIMEOUT_MS");
    CheckCurl(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L), "CURLOPT_NOSIGNAL");
    CheckCurl(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L), "CURLOPT_SSL_VERIFYPEER");
    CheckCurl(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L), "CURLOPT_SSL_VERIFYHOST");
    CheckCurl(curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L), "CURLOPT_TCP_KEEPALIVE");
    if (!endpoint.extraCaPem.empty()) {
        std::string trusted = SystemCaBundle(handle) + "\n" + endpoint.extraCaPem;
        curl_blob blob{trusted.data(), trusted.size(), CURL_BLOB_COPY};
        CheckCurl(curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob), "CURLOPT_CAINFO_BLOB");
    }
    const CURLcode code = curl_easy_perform(handle);
    const std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    CheckCurl(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr), "CURLOPT_ERRORBUFFER");
    if (code != CURLE_OK) ThrowConnectFailure(code, detail, endpoint);
    curl_ = std::move(curl);
}

std::size_t CurlStream::SendSome(std::string_view bytes) {
    std::size_t sent = 0;
    const CURLcode code = curl_easy_send(curl_.get(), bytes.data(), bytes.size(), &sent);
    if (code == CURLE_AGAIN) return 0;
    if (code != CURLE_OK)
        throw ConnectionLost("The connection to " + host_ + " was lost (" + curl_easy_strerror(code) + ")");
    return sent;
}

std::size_t CurlStream::ReceiveSome(char* buffer, std::size_t size) {
    std::size_t received = 0;
    const CURLcode code = curl_easy_recv(curl_.get(), buffer, size, &received);
    if (code == CURLE_AGAIN) return 0;
    if (code != CURLE_OK)
        throw ConnectionLost("The connection to " + host_ + " was lost (" + curl_easy_strerror(code) + ")");
    if (received == 0) throw ConnectionLost("The server " + host_ + " closed the connection");
    return received;
}

bool CurlStream::Wait(bool wantToSend, std::chrono::milliseconds timeout) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl_.get(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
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
