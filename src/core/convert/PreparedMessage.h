// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/ByteBuffer.h"
#include "convert/EmbedAttachments.h"

namespace qb {

class FileSystem;
class StoreLayout;

// A message made ready for any destination: every line break written as
// CR LF, and every placeholder line whose attachment is in the store
// replaced by the attachment in base64. These are the bytes of its .eml
// file. Safe to make on any thread.
class PreparedMessage {
public:
    // `text` (as read from the mailbox file) must outlive the object: a text
    // that needs no change is used as it stands. Throws Error "Unable to open
    // file "<path>"" or "Stream read error" for an attachment that is there
    // but cannot be read.
    PreparedMessage(std::string_view text, const StoreLayout& store, FileSystem& files);

    std::string_view Content() const noexcept { return changed_ ? made_.view() : text_; }
    // The names of the placeholder lines left as they stand because their
    // attachment is missing (or names a file outside the Attachments folder).
    const std::vector<std::string>& MissingAttachments() const noexcept { return attachments_.missing; }
    std::size_t PlaceholderLines() const noexcept { return attachments_.placeholderLines; }

private:
    std::string_view text_;
    ByteBuffer made_;
    bool changed_ = false;
    EmbeddedAttachments attachments_;
};

}  // namespace qb
