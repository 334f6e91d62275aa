// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::imap {

// One IMAP command without its tag, built in pieces: text sent as it
// stands, and strings sent quoted or, when they cannot be, as literals. The
// command owns the bytes of its literals: a string's copy, or a message's
// bytes kept alive by the owner given with them. A session that sends the
// command keeps it until its last byte has gone out, which may be after the
// server has answered it (a message refused at once).
class Command {
public:
    struct Piece {
        std::string text;          // sent as it stands
        std::string_view literal;  // sent as a literal, when `isLiteral`
        bool isLiteral = false;
    };

    explicit Command(std::string_view text) { Text(text); }

    Command& Text(std::string_view text);
    // A string value: quoted when it can be, else a literal of its own copy.
    Command& String(std::string_view value);
    // `bytes` sent as a literal; `owner` keeps them alive as long as the
    // command lives.
    Command& Literal(std::string_view bytes, std::shared_ptr<const void> owner);

    // The command's answers may hold `bytes` more than any other command's
    // (the messages a FETCH brings back): the session's bounds on what the
    // server sends grow by that much while the command waits.
    Command& Expecting(std::size_t bytes) {
        expected_ = bytes;
        return *this;
    }

    const std::vector<Piece>& Pieces() const noexcept { return pieces_; }
    std::size_t Expected() const noexcept { return expected_; }
    // The command's bytes up to its first literal, as a log may show them,
    // for commands that carry no secret.
    std::string Head() const { return pieces_.empty() ? std::string() : pieces_.front().text; }

private:
    std::vector<Piece> pieces_;
    // What the literals' views point into, shared by the copies of the
    // command.
    std::vector<std::shared_ptr<const void>> owners_;
    std::size_t expected_ = 0;
};

}  // namespace qb::imap
