// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::imap {

// What the upload reads off a message's header.
struct MessageFacts {
    // The IMAP date-time of its Date field, quotes included, for APPEND's
    // INTERNALDATE; nothing without a Date field that parses.
    std::optional<std::string> internalDate;
    // Its Message-ID field as it stands (unfolded); nothing without one.
    std::optional<std::string> messageId;
};

MessageFacts FactsOf(std::string_view message);

}  // namespace qb::imap
