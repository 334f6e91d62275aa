// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ByteBuffer.h"
#include "convert/LineBreaks.h"

namespace qb {

// The lines of one message: views into the message text, except the lines
// that were replaced, whose text the list owns. The message text must
// outlive the list.
class LineList {
public:
    explicit LineList(std::string_view text) : text_(text), lines_(SplitLines(text)) {}
    // The lines would point into a text that dies at the end of the statement.
    explicit LineList(std::string&& text) = delete;

    std::size_t size() const noexcept { return lines_.size(); }
    std::string_view operator[](std::size_t index) const { return lines_[index]; }

    void Replace(std::size_t index, ByteBuffer text) {
        replacements_.push_back(std::move(text));  // moved, a buffer keeps its bytes in place
        lines_[index] = replacements_.back().view();
    }

    // Every line followed by CR LF. Lines that follow each other in the
    // message text with a CR LF between them and after the last are copied
    // as one stretch of the text.
    ByteBuffer JoinedWithCrLf() const {
        std::size_t total = 0;
        for (std::string_view line : lines_) total += line.size() + 2;
        ByteBuffer joined(total);
        char* out = joined.data();
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const char* const begin = lines_[i].data();
            std::size_t end = lines_[i].size();
            while (i + 1 < lines_.size() && InText(lines_[i]) && InText(lines_[i + 1]) &&
                   lines_[i + 1].data() == lines_[i].data() + lines_[i].size() + 2) {
                ++i;  // the two bytes between the lines can only be CR LF
                end = static_cast<std::size_t>(lines_[i].data() + lines_[i].size() - begin);
            }
            if (end > 0) std::memcpy(out, begin, end);
            out += end;
            *out++ = '\r';
            *out++ = '\n';
        }
        return joined;
    }

private:
    // Whether the line is a view into the message text, not a replacement.
    bool InText(std::string_view line) const {
        return !std::less<const char*>()(line.data(), text_.data()) &&
               std::less<const char*>()(line.data(), text_.data() + text_.size());
    }

    std::string_view text_;
    std::vector<std::string_view> lines_;
    std::vector<ByteBuffer> replacements_;
};

}  // namespace qb
