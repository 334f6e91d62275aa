// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::imap {

// One response of the server: a line, and the literals ("{n}" at a line's
// end, then n bytes) with the lines that continue it.
struct Response {
    enum class Kind {
        Untagged,      // "* ..."
        Continuation,  // "+ ..."
        Tagged,        // "<tag> OK|NO|BAD ..."
    };
    Kind kind = Kind::Untagged;
    std::string tag;  // Tagged: the command's tag
    // OK, NO, BAD, BYE or PREAUTH, upper-cased, for a status response; empty
    // for data ("* CAPABILITY ...", "* 3 EXISTS") and continuations.
    std::string status;
    // A status response's code without its brackets ("APPENDUID 38505 3955").
    std::string code;
    // A status response's or continuation's text after the code; for data,
    // the name ("CAPABILITY", "LIST", "EXISTS").
    std::string text;
    // For data: a number before the name ("* 3 EXISTS"), else nothing.
    std::optional<std::uint32_t> number;
    // For data: what follows the name, literals in place with their "{n}"
    // and line end, ready for ParseValues.
    std::string data;
    // The whole response as it came, line ends included.
    std::string raw;
};

// A status response's code and text as the server put them, for messages:
// "[LIMIT] Mail size is larger than ...".
std::string ServerText(const Response& response);

// Cuts the server's byte stream into responses. Bytes come in any pieces;
// a response is whole once its last line has ended. A response longer than
// `limit` bytes, or a line that is not IMAP, throws Error: a server that
// sends either cannot be trusted with the rest.
class ResponseReader {
public:
    static constexpr std::size_t kDefaultLimit = 4 * 1024 * 1024;
    explicit ResponseReader(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    void Feed(std::string_view bytes) { buffer_.append(bytes); }
    // A new limit, for the responses not yet returned (a FETCH of a message
    // of known size is awaited).
    void SetLimit(std::size_t limit) noexcept { limit_ = limit; }
    // The next whole response, nothing until one has come.
    std::optional<Response> Next();
    // Bytes received and not yet part of a response returned.
    std::size_t Buffered() const noexcept { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;      // where the next response begins
    std::size_t scanned_ = 0;    // how far from start_ the end was looked for
    std::size_t lineStart_ = 0;  // where, from start_, the line being read begins
    std::size_t limit_;
};

// Splits the first line of a response (without its line end) into its
// fields; `raw` and `data` hold the whole response. Throws Error for a line
// that is not IMAP.
Response ParseResponse(std::string raw);

}  // namespace qb::imap
