// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qb {

// The bytes of one message as cut from its mailbox file, owned. Movable, not
// copyable: a message is read once and travels on.
class MessageBytes {
public:
    MessageBytes() = default;
    // A buffer of `size` bytes for the reader to fill.
    explicit MessageBytes(std::size_t size)
        : bytes_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {}

    char* data() noexcept { return bytes_.get(); }
    std::size_t size() const noexcept { return size_; }
    std::string_view view() const noexcept { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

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
