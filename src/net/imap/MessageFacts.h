// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::imap {

// What the upload reads off a message's header.
struct MessageFacts {
    // The IMAP date-time for APPEND's INTERNALDATE, quotes included, in the
    // zone the field wrote: its Date field's, unless that does not parse or
    // names a time before 1970 or more than a day after `now`; then the
    // earliest of its Received fields' dates that is none of these. Nothing
    // without either: the server then takes the time of the upload.
    std::optional<std::string> internalDate;
    // Its Message-ID field as it stands (unfolded); nothing without one.
    std::optional<std::string> messageId;
};

// `now` in seconds since 1970.
MessageFacts FactsOf(std::string_view message, std::int64_t now);

}  // namespace qb::imap
