// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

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

}  // namespace qb::imap
