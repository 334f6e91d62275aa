// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScopedEnvironment.h"

#include <cstdlib>

#include "files/FileLayer.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qb::test {
namespace {

// Changes one variable of the process's own environment for a scope: the constructor saves the
// present value, then sets or unsets it, and the destructor puts back what was saved.
void Set(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    const auto wide = [](const std::string& text) {
        // UTF-8 never takes fewer bytes than UTF-16 takes units, so text.size() units are enough;
        // the resize below cuts off the rest.
        std::wstring out(text.size(), L'\0');
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                              out.data(), static_cast<int>(out.size()));
        out.resize(static_cast<std::size_t>(units));
        return out;
    };
    SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr);
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

}  // namespace

// The old value is read through name_, since `name` has been moved from.
ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), before_(EnvironmentValue(name_.c_str())) {
    Set(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { Set(name_, before_); }

}  // namespace qb::test
