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
    return OpenImapSession(account, options.connect, options.responseTimeout);
}

std::string Seconds(std::chrono::milliseconds delay) {
    const auto tenths = (delay.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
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
                                         const std::string& lostBecause, const Reconnecting& how) {
    if (lostBecause.empty()) return Open(account, options);
    std::string failure = lostBecause;
    // A server that comes back refusing the login or with another
    // certificate is not the same as one that cannot be reached: that Error
    // ends the upload at once.
    for (;;) {
        const int attempt = how.budget.Take();
        if (attempt == 0) {
            throw Error(lostBecause + "; " + std::to_string(how.budget.Tries()) +
                        " tries in a row to connect again stored nothing" +
                        (failure != lostBecause ? " (the last: " + failure + ")" : std::string()) +
                        (how.journalPath.empty() ? std::string()
                                                 : ". The journal \"" + how.journalPath +
                                                       "\" records what was uploaded: run the same command "
                                                       "again to upload the rest"));
        }
        const auto& delays = options.reconnectDelays;
        // No longer than a connection may go without progress: the tries
        // end within a few response timeouts.
        const std::chrono::milliseconds delay =
            delays.empty()
                ? std::chrono::milliseconds(0)
                : std::min(options.responseTimeout,
                           delays[std::min(static_cast<std::size_t>(attempt - 1), delays.size() - 1)]);
        if (how.notice) {
            how.notice(failure + "; connecting again in " + Seconds(delay) + " (try " +
                       std::to_string(attempt) + " of " + std::to_string(how.budget.Tries()) + ")");
        }
        if (!how.pause(delay)) throw Error("The upload was stopped");
        try {
            return Open(account, options);
        } catch (const ConnectionLost& lost) {
            failure = lost.message();
        }
    }
}

}  // namespace qb::imap
