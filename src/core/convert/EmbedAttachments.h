// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/ByteBuffer.h"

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

// Writes into `out` the message text with every line break (CR LF, a lone
// CR, a lone LF) written as CR LF and a CR LF after a last line that has
// none, and every placeholder line whose attachment exists in the store's
// "Attachments" folder replaced by the attachment's content in base64, on
// one line. `crLfSize` is the text's CrLfSize. A missing attachment, or a
// name that would leave the folder, leaves its line as it stands. In one
// pass: the text between the placeholders is copied once, the base64 is
// written where it stands in the result. Throws Error "Unable to open file
// "<path>"" or "Stream read error".
EmbeddedAttachments EmbedAttachments(std::string_view text, std::size_t crLfSize, const StoreLayout& store,
                                     FileSystem& files, ByteBuffer& out);

// What EmbedAttachments would find, without reading any attachment.
EmbeddedAttachments SurveyAttachments(std::string_view text, const StoreLayout& store, FileSystem& files);

}  // namespace qb
