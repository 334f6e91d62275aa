// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "imap/Endpoint.h"

namespace qb::imap {

// The account to upload into and how to log in. The password and the token
// are secrets: they go to the server in the login command and nowhere else,
// never into a message, a journal or a log.
struct ImapAccount {
    Endpoint endpoint;
    std::string user;
    std::string password;     // LOGIN, when there is no token
    std::string oauth2Token;  // AUTHENTICATE XOAUTH2 when not empty

    // "user@host:port", as messages name the account.
    std::string Name() const { return user + "@" + endpoint.host + ":" + std::to_string(endpoint.port); }
};

}  // namespace qb::imap
