// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace qb {

// The message text of an error, whatever its type: an Error's own text,
// "Out of memory" for a failed allocation, what() of another exception,
// "Unknown error" for anything else. The one place where an exception
// becomes the text that the program shows or records.
std::string ErrorText(std::exception_ptr error) noexcept;

// Runs `step`; the text of the error that left it, or nothing when none did.
template <typename Step>
std::optional<std::string> ErrorTextOf(Step&& step) {
    try {
        step();
        return std::nullopt;
    } catch (...) {
        return ErrorText(std::current_exception());
    }
}

}  // namespace qb
