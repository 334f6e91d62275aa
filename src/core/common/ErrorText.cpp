// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ErrorText.h"

#include <new>

#include "common/Error.h"

namespace qb {

// Rethrows the held exception so that the handlers can tell its type; std::exception comes after
// the two types derived from it, which it would otherwise catch first.
std::string ErrorText(std::exception_ptr error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (const Error& known) {
        return known.message();
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace qb
