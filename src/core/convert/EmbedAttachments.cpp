// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/EmbedAttachments.h"

#include <algorithm>
#include <memory>

#include "convert/Base64Encoder.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"

namespace qb {
namespace {

constexpr std::size_t kBlockSize = 131072;

std::string EncodedFile(InputFile file) {
    std::int64_t left = file.Size();
    std::string encoded;
    encoded.reserve(Base64Encoder::EncodedSize(static_cast<std::size_t>(left)));
    Base64Encoder encoder(encoded);
    const auto block = std::make_unique_for_overwrite<char[]>(kBlockSize);
    while (left > 0) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlockSize));
        file.ReadExact(block.get(), count);
        encoder.Feed(block.get(), count);
        left -= static_cast<std::int64_t>(count);
    }
    encoder.Finish();
    return encoded;
}

}  // namespace

std::string_view AttachmentName(std::string_view placeholderLine) noexcept {
    return placeholderLine.size() > kPlaceholderPrefix ? placeholderLine.substr(kPlaceholderPrefix) : "";
}

EmbeddedAttachments EmbedAttachments(LineList& lines, const StoreLayout& store, FileSystem& files) {
    EmbeddedAttachments found;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        if (line.find(kPlaceholderMarker) == std::string_view::npos) continue;
        ++found.placeholderLines;
        const std::string_view name = AttachmentName(line);
        // The name comes with the mail, from whoever sent it: one that would
        // leave the Attachments folder counts as a missing attachment, as
        // does a link that leads out of the store.
        const std::string path = store.AttachmentPath(name);
        if (!IsSafePathComponent(name) || !files.FileExists(path) || !files.LeadsInside(path, store.Directory())) {
            found.missing.emplace_back(name);
            continue;
        }
        lines.Replace(index, EncodedFile(files.OpenForReading(path)));
    }
    return found;
}

}  // namespace qb
