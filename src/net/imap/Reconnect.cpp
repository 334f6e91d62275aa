// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/Reconnect.h"

#include "common/Error.h"

namespace qb::imap {

std::unique_ptr<ImapSession> OpenSession(const ImapAccount& account, const UploadOptions& options,
                                         const std::string& lostBecause, const std::string& journalPath,
                                         const Pause& pause) {
    OpenFailure failure;
    std::unique_ptr<ImapSession> session = ImapSession::Open(account, failure);
    if (session) {
        session->SetResponseTimeout(options.responseTimeout);
        return session;
    }
    if (failure.kind != OpenFailure::Kind::Unreachable || lostBecause.empty()) throw Error(failure.message);

    for (const std::chrono::milliseconds delay : options.reconnectDelays) {
        if (!pause(delay)) throw Error("The upload was stopped");
        session = ImapSession::Open(account, failure);
        if (session) {
            session->SetResponseTimeout(options.responseTimeout);
            return session;
        }
        // A server that comes back refusing the login or with another
        // certificate is not the same as one that cannot be reached.
        if (failure.kind != OpenFailure::Kind::Unreachable) throw Error(failure.message);
    }
    throw Error(lostBecause + "; " + std::to_string(options.reconnectDelays.size()) +
                " tries to connect again failed (" + failure.message + "). The journal \"" + journalPath +
                "\" records what was uploaded: run the same command again to upload the rest");
}

}  // namespace qb::imap
