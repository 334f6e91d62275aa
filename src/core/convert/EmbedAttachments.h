// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "convert/LineList.h"

namespace qb {

// The marker of a placeholder line, which names an attachment file.
inline constexpr std::string_view kPlaceholderMarker = "%ImFilePath%";
// The bytes of a placeholder line before the attachment's name.
inline constexpr std::size_t kPlaceholderPrefix = 34;

// Replaces every placeholder line whose attachment exists in the store's
// "Attachments" folder by the attachment's content in base64, on one line.
// A missing attachment, or a name that would leave the folder, leaves its
// line as it stands. `incDir` ends with the directory separator. Throws Error
// "Unable to open file "<path>"" or "Stream read error".
void EmbedAttachments(LineList& lines, const std::string& incDir);

}  // namespace qb
