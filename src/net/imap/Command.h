// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::imap {

// One IMAP command without its tag, built in pieces: text sent as it
// stands, and strings sent quoted or, when they cannot be, as literals. A
// literal made with Literal() refers to bytes that the caller keeps until
// the command has completed (a message being appended).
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
    // Bytes sent as a literal, referred to, not copied.
    Command& Literal(std::string_view bytes);

    const std::vector<Piece>& Pieces() const noexcept { return pieces_; }
    std::vector<Piece>& Pieces() noexcept { return pieces_; }
    // The command's bytes up to its first literal, as a log may show them,
    // for commands that carry no secret.
    std::string Head() const { return pieces_.empty() ? std::string() : pieces_.front().text; }

private:
    std::vector<Piece> pieces_;
    // Copies of strings that had to become literals, shared by the copies of
    // the command, so that the views into them stay valid.
    std::vector<std::shared_ptr<const std::string>> copies_;
};

}  // namespace qb::imap
