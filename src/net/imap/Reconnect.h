// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "imap/ImapSession.h"
#include "imap/RetryBudget.h"
#include "imap/UploadOptions.h"

namespace qb::imap {

// Waits for `delay`; false when the upload is being stopped meanwhile.
using Pause = std::function<bool(std::chrono::milliseconds delay)>;

// What a connection that is made again tells and waits with.
struct Reconnecting {
    RetryBudget& budget;
    Pause pause;
    // Shows one line for each try.
    std::function<void(const std::string& line)> notice;
    // The record of what was uploaded, for the text that ends it; "" when
    // nothing is uploaded.
    const std::string& journalPath;
};

// Opens a session through the options' connector, with their response
// timeout. `lostBecause` tells why a connection is made again: empty for the
// first, which is not tried again (a server out of reach throws
// ConnectionLost). Else each try takes one of the budget's and waits first
// (the options' delays, the longer the more tries were taken); a
// certificate not trusted or a login refused ends it at once. Throws Error
// with the text that ends the upload when the budget is used up, which
// names the journal.
std::unique_ptr<ImapSession> OpenSession(const ImapAccount& account, const UploadOptions& options,
                                         const std::string& lostBecause, const Reconnecting& how);

// Waits for `delay` in steps, asking the options' `stopped` between them;
// false when it said to stop.
bool PauseUnlessStopped(const UploadOptions& options, std::chrono::milliseconds delay);

}  // namespace qb::imap
