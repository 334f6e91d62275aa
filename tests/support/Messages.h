// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "output/OutgoingMessage.h"

namespace qb::test {

// A message of `mailbox` as the source would hand it on.
inline OutgoingMessage MessageOf(std::string_view text, std::int32_t number, const std::string& mailbox) {
    OutgoingMessage message{mailbox, number, MessageBytes(text.size())};
    if (!text.empty()) std::memcpy(message.text.data(), text.data(), text.size());
    return message;
}

}  // namespace qb::test
