// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/EmbedAttachments.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "convert/Base64Encoder.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"

namespace qb {
namespace {

constexpr std::size_t kBlockSize = 131072;

ByteBuffer EncodedFile(InputFile file) {
    std::int64_t left = file.Size();
    ByteBuffer encoded(Base64Encoder::EncodedSize(static_cast<std::size_t>(left)));
    Base64Encoder encoder(encoded.data());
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

namespace {

// The path of the attachment that a placeholder line names, when it is in
// the store. The name comes with the mail, from whoever sent it: one that
// would leave the Attachments folder counts as missing, as does a link that
// leads out of the store.
std::optional<std::string> PresentAttachment(std::string_view name, const StoreLayout& store,
                                             FileSystem& files) {
    if (!IsSafePathComponent(name)) return std::nullopt;
    std::string path = store.AttachmentPath(name);
    if (!files.FileExists(path) || !store.Contains(path)) return std::nullopt;
    return path;
}

// Calls `present(index, path)` for each placeholder line whose attachment is
// in the store; counts the others.
template <typename Present>
EmbeddedAttachments ForEachAttachment(const LineList& lines, const StoreLayout& store, FileSystem& files,
                                      Present&& present) {
    EmbeddedAttachments found;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        if (line.find(kPlaceholderMarker) == std::string_view::npos) continue;
        ++found.placeholderLines;
        const std::string_view name = AttachmentName(line);
        if (const auto path = PresentAttachment(name, store, files)) {
            present(index, *path);
        } else {
            found.missing.emplace_back(name);
        }
    }
    return found;
}

}  // namespace

EmbeddedAttachments EmbedAttachments(LineList& lines, const StoreLayout& store, FileSystem& files) {
    return ForEachAttachment(lines, store, files, [&](std::size_t index, const std::string& path) {
        lines.Replace(index, EncodedFile(files.OpenForReading(path)));
    });
}

EmbeddedAttachments SurveyAttachments(const LineList& lines, const StoreLayout& store, FileSystem& files) {
    return ForEachAttachment(lines, store, files, [](std::size_t, const std::string&) {});
}

}  // namespace qb
