// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/EmbedAttachments.h"

#include <algorithm>
#include <memory>

#include "convert/Base64Encoder.h"
#include "files/FileLayer.h"
#include "files/PathNames.h"
#include "common/Error.h"

namespace qb {
namespace {

constexpr std::size_t kBlockSize = 131072;

std::string EncodedFile(const std::string& path) {
    InputFile file(path);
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

void EmbedAttachments(LineList& lines, const std::string& incDir) {
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        if (line.find(kPlaceholderMarker) == std::string_view::npos) continue;
        const std::string_view name = line.size() > kPlaceholderPrefix ? line.substr(kPlaceholderPrefix) : "";
        // The name comes with the mail, from whoever sent it: one that would
        // leave the Attachments folder counts as a missing attachment.
        if (!IsSafePathComponent(name)) continue;
        const std::string path = incDir + "Attachments" + kDirectorySeparator + std::string(name);
        if (!FileExists(path)) continue;
        lines.Replace(index, EncodedFile(path));
    }
}

}  // namespace qb
