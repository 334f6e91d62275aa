// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "common/ByteBuffer.h"

namespace qb {

// The bytes of one message as cut from its mailbox file, owned. Movable,
// not copyable: a message is read once and travels on.
using MessageBytes = ByteBuffer;

// One message on its way from the store to a destination.
struct OutgoingMessage {
    // The mailbox name, as given to Destination::BeginMailbox: one safe path
    // component.
    std::string mailbox;
    // Counts the mailbox's messages from 1, as the .eml files are named.
    std::int32_t number = 0;
    // As read: line ends untouched, attachments still placeholder lines.
    MessageBytes text;
};

}  // namespace qb
