// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace qb {

// What a conversion run reports, and the one place where it lets its caller
// handle events. The window and the console tool realise it.
class RunView {
public:
    virtual ~RunView() = default;

    virtual void ShowVersion(const std::string& text) = 0;
    // `counterText` is done and total in decimal joined by "/", as 12/340.
    virtual void ShowProgress(std::int32_t done, std::int32_t total, const std::string& counterText) = 0;
    virtual void ShowMailbox(const std::string& name) = 0;
    virtual void ShowSubject(const std::string& text) = 0;
    virtual void AddErrorLine(const std::string& text) = 0;
    // A message written with something missing (an attachment that is not
    // in the store): one line, in the message's turn. The window shows none.
    virtual void AddWarningLine(const std::string&) {}
    // A notice that ends the run; returns when the user has seen it.
    virtual void ShowErrorNotice(const std::string& text) = 0;
    virtual void ShowNotice(const std::string& text) = 0;
    // Called after every written message; a Stop handled here sets
    // StopRequested, which the run tests before its next row.
    virtual void PumpEvents() = 0;
};

}  // namespace qb
