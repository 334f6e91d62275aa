// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imap/Command.h"

namespace qb::imap {

// One message for an APPEND: its bytes, what keeps them alive (the command
// holds it until they are sent), and its INTERNALDATE (quoted), if any.
struct AppendedMessage {
    std::string_view bytes;
    std::shared_ptr<const void> owner;
    std::optional<std::string> internalDate;
};

// APPEND of the messages into `folder` (its name as the server has it), each
// with the flag \Seen; more than one makes it a MULTIAPPEND.
Command AppendCommand(std::string_view folder, const std::vector<AppendedMessage>& messages);

// The UIDs of an APPENDUID response code ("APPENDUID 38505 3955:3957"):
// UIDVALIDITY and the UIDs in order. Nothing for another code, or a set
// whose size is not `count`.
struct AppendUids {
    std::uint32_t uidValidity = 0;
    std::vector<std::uint32_t> uids;
};
std::optional<AppendUids> ParseAppendUid(std::string_view code, std::size_t count);

// The search for messages of `size` bytes with the Message-ID (when given)
// in the selected folder, by UID.
Command SearchCommand(std::uint64_t size, const std::optional<std::string>& messageId);

}  // namespace qb::imap
