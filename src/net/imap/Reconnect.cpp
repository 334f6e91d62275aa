// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/Reconnect.h"

#include <algorithm>
#include <thread>

#include "common/Error.h"
#include "imap/ConnectionLost.h"

namespace qb::imap {
namespace {

// How often a wait asks whether to stop: a signal can only set a flag.
constexpr std::chrono::milliseconds kStopPoll{50};

std::unique_ptr<ImapSession> Open(const ImapAccount& account, const UploadOptions& options) {
    std::unique_ptr<ImapSession> session = OpenImapSession(account, options.connect);
    session->SetResponseTimeout(options.responseTimeout);
    return session;
}

}  // namespace

bool PauseUnlessStopped(const UploadOptions& options, std::chrono::milliseconds delay) {
    const auto end = std::chrono::steady_clock::now() + delay;
    for (;;) {
        if (options.stopped && options.stopped()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(
            std::min(kStopPoll, std::chrono::duration_cast<std::chrono::milliseconds>(end - now)));
    }
}

std::unique_ptr<ImapSession> OpenSession(const ImapAccount& account, const UploadOptions& options,
                                         const std::string& lostBecause, const std::string& journalPath,
                                         const Pause& pause) {
    std::string failure;
    try {
        return Open(account, options);
    } catch (const ConnectionLost& lost) {
        if (lostBecause.empty()) throw;
        failure = lost.message();
    }
    // A server that comes back refusing the login or with another
    // certificate is not the same as one that cannot be reached: that Error
    // ends the upload at once.
    for (const std::chrono::milliseconds delay : options.reconnectDelays) {
        if (!pause(delay)) throw Error("The upload was stopped");
        try {
            return Open(account, options);
        } catch (const ConnectionLost& lost) {
            failure = lost.message();
        }
    }
    throw Error(lostBecause + "; " + std::to_string(options.reconnectDelays.size()) +
                " tries to connect again failed (" + failure + "). The journal \"" + journalPath +
                "\" records what was uploaded: run the same command again to upload the rest");
}

}  // namespace qb::imap
