// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "common/Error.h"

namespace qb::imap {

// The error of a connection that was lost or could not be made for now
// (refused, reset, closed, timed out, a name not found, a BYE): another
// connection may do better, so an upload tries again. Every other error of
// the IMAP layer (a certificate not trusted, a login refused, a server that
// does not speak the IMAP this program needs) is a plain Error, which no new
// connection mends. Either way the text is the whole message.
class ConnectionLost : public Error {
public:
    explicit ConnectionLost(std::string message) : Error(std::move(message)) {}
};

}  // namespace qb::imap
