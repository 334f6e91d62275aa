// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/RunState.h"

namespace qb {

// Writes the messages of one run as .eml files under OutputDir, one folder
// per mailbox. Keeps only the name of the last mailbox folder it made sure
// of, so that the folder is tested once per mailbox.
class EmlWriter {
public:
    explicit EmlWriter(const RunState& state) : state_(state) {}

    // Writes OutputDir + mailbox + separator + number + ".eml": the message's
    // lines, each followed by CR LF, attachments put back in, in one write.
    // Creates the mailbox folder (one level) when missing. Throws Error
    // "Unable to create file "<path>"", "Stream write error", or an
    // attachment's error.
    void WriteEml(std::string_view messageText, std::int32_t messageNumber, const std::string& mailboxName);

private:
    void EnsureFolder(const std::string& folder);
    // The file's content: the message text itself when it needs no change,
    // else the text made in `made`.
    std::string_view Content(std::string_view messageText, std::string& made) const;

    const RunState& state_;
    std::string knownFolder_;
};

}  // namespace qb
