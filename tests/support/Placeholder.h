// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "convert/EmbedAttachments.h"

namespace qb::test {

// A placeholder line: 34 bytes that hold the marker, then the attachment's
// name.
inline std::string Placeholder(const std::string& name) {
    std::string prefix = "X-Attachment: %ImFilePath%";
    prefix.resize(kPlaceholderPrefix, ' ');
    return prefix + name;
}

}  // namespace qb::test
