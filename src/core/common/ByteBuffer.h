// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace qb {

// Bytes owned in one block that its maker fills right away: a message read
// from its mailbox file, a text written in one pass. The block is not set to
// anything when made, which for a text of megabytes would be a pass of its
// own. Movable, not copyable; a move keeps the bytes where they are.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // A block of `size` bytes for the maker to fill.
    explicit ByteBuffer(std::size_t size)
        : bytes_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {}

    char* data() noexcept { return bytes_.get(); }
    const char* data() const noexcept { return bytes_.get(); }
    std::size_t size() const noexcept { return size_; }
    std::string_view view() const noexcept { return {bytes_.get(), size_}; }
    // Leaves out the bytes from `size` on, which must be at most size();
    // the block stays as it is.
    void Shorten(std::size_t size) noexcept { size_ = size; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace qb
