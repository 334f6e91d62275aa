// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace qb {

// The program's one error type: an error is its message text, kept as exact
// bytes (names and paths from the store may hold any byte).
class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace qb
