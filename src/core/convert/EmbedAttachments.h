// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/LineList.h"

namespace qb {

class FileSystem;
class StoreLayout;

// The marker of a placeholder line, which names an attachment file.
inline constexpr std::string_view kPlaceholderMarker = "%ImFilePath%";
// The bytes of a placeholder line before the attachment's name.
inline constexpr std::size_t kPlaceholderPrefix = 34;

// The attachment name of a placeholder line: what follows its first 34 bytes.
std::string_view AttachmentName(std::string_view placeholderLine) noexcept;

struct EmbeddedAttachments {
    std::size_t placeholderLines = 0;
    // The names of the placeholder lines left as they stand, in their order.
    std::vector<std::string> missing;
};

// Replaces every placeholder line whose attachment exists in the store's
// "Attachments" folder by the attachment's content in base64, on one line.
// A missing attachment, or a name that would leave the folder, leaves its
// line as it stands. Throws Error "Unable to open file "<path>"" or "Stream
// read error".
EmbeddedAttachments EmbedAttachments(LineList& lines, const StoreLayout& store, FileSystem& files);

// What EmbedAttachments would find, without reading any attachment.
EmbeddedAttachments SurveyAttachments(const LineList& lines, const StoreLayout& store, FileSystem& files);

}  // namespace qb
