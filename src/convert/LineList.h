#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "convert/LineBreaks.h"

namespace qb {

// The lines of one message: views into the message text, except the lines
// that were replaced, whose text the list owns. The message text must
// outlive the list.
class LineList {
public:
    explicit LineList(std::string_view text) : lines_(SplitLines(text)) {}
    // The lines would point into a text that dies at the end of the statement.
    explicit LineList(std::string&& text) = delete;

    std::size_t size() const noexcept { return lines_.size(); }
    std::string_view operator[](std::size_t index) const { return lines_[index]; }

    void Replace(std::size_t index, std::string text) {
        replacements_.push_back(std::move(text));  // a deque keeps earlier texts in place
        lines_[index] = replacements_.back();
    }

    // Every line followed by CR LF.
    std::string JoinedWithCrLf() const {
        std::size_t total = 0;
        for (std::string_view line : lines_) total += line.size() + 2;
        std::string out;
        out.reserve(total);
        for (std::string_view line : lines_) {
            out += line;
            out += "\r\n";
        }
        return out;
    }

private:
    std::vector<std::string_view> lines_;
    std::deque<std::string> replacements_;
};

}  // namespace qb
