// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "imap/ImapSession.h"
#include "imap/UploadOptions.h"

namespace qb::imap {

// Waits for `delay`; false when the upload is being stopped meanwhile.
using Pause = std::function<bool(std::chrono::milliseconds delay)>;

// Opens a session through the options' connector. When the server cannot be
// reached it tries again after each of the options' delays; a certificate
// not trusted or a login refused ends it at once. `lostBecause` tells why a
// connection is made again (empty for the first: then it does not try
// again, and a server out of reach throws ConnectionLost). Throws Error with
// the text that ends the upload, which names `journalPath`, the record of
// what was uploaded.
std::unique_ptr<ImapSession> OpenSession(const ImapAccount& account, const UploadOptions& options,
                                         const std::string& lostBecause, const std::string& journalPath,
                                         const Pause& pause);

// Waits for `delay` in steps, asking the options' `stopped` between them;
// false when it said to stop.
bool PauseUnlessStopped(const UploadOptions& options, std::chrono::milliseconds delay);

}  // namespace qb::imap
