// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/ResponseReader.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "common/Error.h"

namespace qb::imap {
namespace {

// Cuts the server's bytes into whole responses and splits each into its fields. Next looks for a
// line end, jumps over any literal the line announces and goes on with the line after it; a line
// that announces none ends the response, which goes to ParseResponse. That function tells
// continuation, untagged and tagged responses apart by their first word. Positions are kept
// between calls, so a response may arrive in any number of pieces without being searched again
// from its start.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the literal that a line (without its line end) announces
// at its end, as "{n}" or "{n+}"; nothing when it announces none.
std::optional<std::size_t> AnnouncedLiteral(std::string_view line, std::size_t limit) {
    if (line.empty() || line.back() != '}') return std::nullopt;
    const std::size_t open = line.rfind('{');
    if (open == std::string_view::npos) return std::nullopt;
    std::string_view digits = line.substr(open + 1, line.size() - open - 2);
    if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
    std::size_t length = 0;
    // Checking after each digit stops a long row of digits before `length` can overflow, as long
    // as the limit is far below the largest size_t.
    for (const char c : digits) {
        length = length * 10 + static_cast<std::size_t>(c - '0');
        if (length > limit)
            throw Error("The server announced a literal of more than " + std::to_string(limit) + " bytes");
    }
    return length;
}

std::string_view WithoutLineEnd(std::string_view line) {
    // Each part is optional, so a line that ends with a bare "\n" is taken too.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Takes the next word (up to a blank or the end) off `rest`.
std::string_view TakeWord(std::string_view& rest) {
    // Without a blank, `word` is all of `rest`, and `rest` becomes empty. Two blanks in a row give
    // an empty word.
    const std::size_t blank = rest.find(' ');
    const std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return word;
}

bool IsStatus(std::string_view word) {
    return word == "OK" || word == "NO" || word == "BAD" || word == "BYE" || word == "PREAUTH";
}

// Splits "[APPENDUID 38505 3955] Done" into the code "APPENDUID 38505 3955" and the text "Done".
// Without a leading bracket, all of it is text.
void ParseCodeAndText(std::string_view rest, Response& response) {
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) throw Error("The server sent a response code without its end");
        response.code = std::string(rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    response.text = std::string(rest);
}

std::string Printable(std::string_view line) {
    // The line goes into an error message, so it is kept short and free of control characters.
    std::string shown;
    for (const char c : line.substr(0, 80)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    return shown;
}

}  // namespace

std::string ServerText(const Response& response) {
    return response.code.empty() ? response.text : "[" + response.code + "] " + response.text;
}

std::optional<Response> ResponseReader::Next() {
    for (;;) {
        const std::size_t from = start_ + scanned_;
        if (from > buffer_.size()) return std::nullopt;  // inside a literal still coming
        const std::size_t lineEnd = buffer_.find('\n', from);
        if (lineEnd == std::string::npos) {
            // An unfinished line counts against the limit too, or a server that never ends its
            // line would grow the buffer without bound.
            if (buffer_.size() - start_ > limit_) {
                throw Error("The server sent a response of more than " + std::to_string(limit_) + " bytes");
            }
            // The next call searches only the bytes that come after these.
            scanned_ = buffer_.size() - start_;
            return std::nullopt;
        }
        if (lineEnd + 1 - start_ > limit_) {
            throw Error("The server sent a response of more than " + std::to_string(limit_) + " bytes");
        }
        // Only the current line can announce a literal, so the view begins after the last literal,
        // not at the start of the response.
        const std::size_t lineStart = start_ + lineStart_;
        const std::string_view line =
            WithoutLineEnd(std::string_view(buffer_).substr(lineStart, lineEnd + 1 - lineStart));
        if (const std::optional<std::size_t> literal = AnnouncedLiteral(line, limit_)) {
            // Literal bytes may hold line ends, so they are skipped unsearched: "* 1 FETCH (BODY[]
            // {5}" with its line end is 23 bytes, so the search goes on at 28, even when those
            // bytes have not come yet.
            scanned_ = lineEnd + 1 + *literal - start_;
            lineStart_ = scanned_;
            if (scanned_ > limit_) {
                throw Error("The server sent a response of more than " + std::to_string(limit_) + " bytes");
            }
            continue;
        }
        std::string raw = buffer_.substr(start_, lineEnd + 1 - start_);
        // The other two positions count from `start_`, so they begin again at zero, and dropping
        // the front of the buffer changes `start_` alone.
        start_ = lineEnd + 1;
        scanned_ = 0;
        lineStart_ = 0;
        // Keeps the buffer from growing with everything ever received.
        if (start_ > 64 * 1024 && start_ * 2 > buffer_.size()) {
            // Done only when more than half of the buffer is used up, so fewer bytes are moved
            // than dropped.
            buffer_.erase(0, start_);
            start_ = 0;
        }
        return ParseResponse(std::move(raw));
    }
}

Response ParseResponse(std::string raw) {
    Response response;
    const std::string_view whole = WithoutLineEnd(raw);
    std::string_view line = whole.substr(0, whole.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) throw Error("The server sent an empty line");
    std::string_view rest = whole;
    const std::string_view tag = TakeWord(rest);
    if (tag == "+") {
        response.kind = Response::Kind::Continuation;
        // Skips "+ "; a bare "+" is shorter than that and gives an empty text.
        response.text = std::string(line.substr(std::min<std::size_t>(2, line.size())));
    } else if (tag == "*") {
        response.kind = Response::Kind::Untagged;
        std::string_view first = TakeWord(rest);
        // Nine digits always fit in 32 bits, so the conversion cannot overflow. A longer number is
        // taken as the name.
        if (!first.empty() && std::all_of(first.begin(), first.end(), IsDigit) && first.size() <= 9) {
            response.number = static_cast<std::uint32_t>(std::stoul(std::string(first)));
            first = TakeWord(rest);
        }
        const std::string word = UpperAscii(first);
        if (word.empty()) throw Error("The server sent a line that is not IMAP: \"" + Printable(line) + "\"");
        // After a number the word is a data name, even if it reads like a status.
        if (!response.number && IsStatus(word)) {
            response.status = word;
            ParseCodeAndText(rest.substr(0, rest.find('\n')), response);
        } else {
            response.text = word;
            response.data = std::string(rest);
        }
    } else {
        // A tag is an atom: the tags this program sends are "Q" and digits.
        const bool atom = !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
            return c > 0x20 && c < 0x7f && std::string_view("(){%*\"\\]").find(c) == std::string_view::npos;
        });
        if (!atom) throw Error("The server sent a line that is not IMAP: \"" + Printable(line) + "\"");
        response.kind = Response::Kind::Tagged;
        response.tag = std::string(tag);
        const std::string word = UpperAscii(TakeWord(rest));
        // BYE and PREAUTH are valid only in untagged responses.
        if (word != "OK" && word != "NO" && word != "BAD") {
            throw Error("The server sent a line that is not IMAP: \"" + Printable(line) + "\"");
        }
        response.status = word;
        ParseCodeAndText(rest.substr(0, rest.find('\n')), response);
    }
    // Moved last, because `whole`, `line`, `rest` and `tag` all look into `raw`.
    response.raw = std::move(raw);
    return response;
}

}  // namespace qb::imap
