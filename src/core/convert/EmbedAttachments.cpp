// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/EmbedAttachments.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "convert/Base64Encoder.h"
#include "convert/LineBreaks.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"

namespace qb {

std::string_view AttachmentName(std::string_view placeholderLine) noexcept {
    return placeholderLine.size() > kPlaceholderPrefix ? placeholderLine.substr(kPlaceholderPrefix) : "";
}

namespace {

constexpr std::size_t kBlockSize = 131072;

// Encodes the file's bytes from `out` on, which must have room for the
// EncodedSize of its size, reading them through `block` (kBlockSize bytes).
void EncodeFile(InputFile& file, char* block, char* out) {
    std::int64_t left = file.Size();
    Base64Encoder encoder(out);
    while (left > 0) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlockSize));
        file.ReadExact(block, count);
        encoder.Feed(block, count);
        left -= static_cast<std::int64_t>(count);
    }
    encoder.Finish();
}

struct PresentFile {
    std::string path;
    std::int64_t size = 0;  // as seen before it is opened
};

// The attachment that a placeholder line names, when it is in the store.
// The name comes with the mail, from whoever sent it: one that would leave
// the Attachments folder counts as missing, as does a link that leads out of
// the store.
std::optional<PresentFile> PresentAttachment(std::string_view name, const StoreLayout& store,
                                             FileSystem& files) {
    if (!IsSafePathComponent(name)) return std::nullopt;
    std::string path = store.AttachmentPath(name);
    const std::optional<std::int64_t> size = files.FileSize(path);
    if (!size || !store.HoldsAttachment(path)) return std::nullopt;
    return PresentFile{std::move(path), std::max<std::int64_t>(*size, 0)};
}

// A line of a message text that holds the marker: its bytes from `begin` to
// `end` (without its break), and where the line after it begins.
struct PlaceholderLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// Calls `line(placeholderLine)` for each line of the text that holds the
// marker, in their order, with the lines split as SplitLines splits them.
// Only the marker is searched for; the lines around it are left alone.
template <typename Line>
void ForEachPlaceholderLine(std::string_view text, Line&& line) {
    std::size_t from = 0;  // always where a line begins
    for (;;) {
        const std::size_t marker = text.find(kPlaceholderMarker, from);
        if (marker == std::string_view::npos) return;
        // The marker holds no break, and the byte before `from` is one.
        const std::size_t lastBreak = text.find_last_of("\r\n", marker);
        PlaceholderLine found;
        found.begin = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
        found.end = std::min(text.find_first_of("\r\n", marker), text.size());
        found.next = found.end;
        if (found.next < text.size() && text[found.next] == '\r') ++found.next;
        if (found.next < text.size() && text[found.next] == '\n') ++found.next;
        line(found);
        from = found.next;
    }
}

// The result of EmbedAttachments as it is written: a block of the size
// planned from the attachments' sizes as they were seen, which grows when an
// attachment has grown since.
class EmbeddedText {
public:
    EmbeddedText(std::string_view text, std::size_t crLfSize, std::size_t planned, ByteBuffer& out)
        : text_(text), crLf_(crLfSize == text.size()), left_(crLfSize), out_(out) {
        out_ = ByteBuffer(planned);
    }

    // Writes the text up to the placeholder line, then the base64 of `file`
    // in its place.
    void Replace(const PlaceholderLine& line, InputFile file) {
        CopyText(line.begin);
        left_ -= line.end - line.begin + 2;
        const std::size_t encoded = Base64Encoder::EncodedSize(static_cast<std::size_t>(file.Size()));
        MakeRoom(encoded + 2);
        // One block for all the attachments of the message. Not one per
        // thread: under mingw-w64 a thread_local's storage is freed before
        // its destructor runs when the thread ends, which corrupts the heap.
        if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
        EncodeFile(file, block_.get(), out_.data() + written_);
        written_ += encoded;
        out_.data()[written_++] = '\r';
        out_.data()[written_++] = '\n';
        read_ = line.next;
    }

    // Writes the rest of the text.
    void Finish() {
        CopyText(text_.size());
        out_.Shorten(written_);
    }

private:
    // Writes the text from where it was left up to `end`, a line's start or
    // the end of the text, with its line breaks as CR LF.
    void CopyText(std::size_t end) {
        char* const at = out_.data() + written_;
        const std::string_view stretch = text_.substr(read_, end - read_);
        if (crLf_ && !stretch.empty()) std::memcpy(at, stretch.data(), stretch.size());
        const std::size_t size =
            crLf_ ? stretch.size() : static_cast<std::size_t>(WriteWithCrLfLineEnds(stretch, at) - at);
        written_ += size;
        left_ -= size;
        read_ = end;
    }

    // Room for `count` more bytes besides what the rest of the text takes.
    void MakeRoom(std::size_t count) {
        const std::size_t needed = written_ + count + left_;
        if (needed <= out_.size()) return;
        // Half again as much, so that a message with many attachments is not
        // copied once for each of them.
        ByteBuffer grown(std::max(needed, out_.size() + out_.size() / 2));
        if (written_ > 0) std::memcpy(grown.data(), out_.data(), written_);
        out_ = std::move(grown);
    }

    std::string_view text_;
    // Whether the text has CR LF line ends throughout already, as most
    // messages do: then its stretches are copied as they stand.
    bool crLf_;
    std::size_t read_ = 0;     // the bytes of the text written so far
    std::size_t left_;         // the CrLfSize of the text not yet written
    std::size_t written_ = 0;  // the bytes of the result written so far
    ByteBuffer& out_;
    std::unique_ptr<char[]> block_;  // the attachments are read through it
};

// Calls `present(line, file)` for each placeholder line whose attachment is
// in the store; counts the others.
template <typename Present>
EmbeddedAttachments ForEachAttachment(std::string_view text, const StoreLayout& store, FileSystem& files,
                                      Present&& present) {
    EmbeddedAttachments found;
    ForEachPlaceholderLine(text, [&](const PlaceholderLine& line) {
        ++found.placeholderLines;
        const std::string_view name = AttachmentName(text.substr(line.begin, line.end - line.begin));
        if (auto file = PresentAttachment(name, store, files)) {
            present(line, std::move(*file));
        } else {
            found.missing.emplace_back(name);
        }
    });
    return found;
}

}  // namespace

EmbeddedAttachments EmbedAttachments(std::string_view text, std::size_t crLfSize, const StoreLayout& store,
                                     FileSystem& files, ByteBuffer& out) {
    // The attachments are looked at first, so that the result is made in a
    // block of its size: growing it would copy what was written before.
    std::vector<std::pair<PlaceholderLine, std::string>> present;
    std::size_t replacedBytes = 0;
    std::size_t encodedBytes = 0;
    EmbeddedAttachments found =
        ForEachAttachment(text, store, files, [&](const PlaceholderLine& line, PresentFile file) {
            replacedBytes += line.end - line.begin;
            encodedBytes += Base64Encoder::EncodedSize(static_cast<std::size_t>(file.size));
            present.emplace_back(line, std::move(file.path));
        });
    EmbeddedText embedded(text, crLfSize, crLfSize - replacedBytes + encodedBytes, out);
    for (const auto& [line, path] : present) embedded.Replace(line, files.OpenForReading(path));
    embedded.Finish();
    return found;
}

EmbeddedAttachments SurveyAttachments(std::string_view text, const StoreLayout& store, FileSystem& files) {
    return ForEachAttachment(text, store, files, [](const PlaceholderLine&, PresentFile) {});
}

}  // namespace qb
