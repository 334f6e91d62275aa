// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "imap/ResponseReader.h"

namespace qb::imap {

// What a FETCH response ("* 12 FETCH (UID 7 RFC822.SIZE 300 ...)") tells of
// its message; each item nothing when the response does not hold it.
struct FetchedMessage {
    std::optional<std::uint32_t> uid;
    std::optional<std::uint64_t> size;  // RFC822.SIZE
    std::optional<std::string> header;  // BODY[HEADER...]
    std::optional<std::string> body;    // BODY[]
};

// Throws Error for a response whose data does not parse.
FetchedMessage ParseFetched(const Response& response);

}  // namespace qb::imap
