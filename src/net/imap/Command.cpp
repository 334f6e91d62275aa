// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/Command.h"

#include "imap/ImapValues.h"

namespace qb::imap {

Command& Command::Text(std::string_view text) {
    // Adjoining text joins the last piece, so "EXAMINE " and a quoted name stay one piece; only a
    // literal before it, or an empty command, starts a new one.
    if (pieces_.empty() || pieces_.back().isLiteral) pieces_.emplace_back();
    pieces_.back().text.append(text);
    return *this;
}

Command& Command::String(std::string_view value) {
    if (const std::optional<std::string> quoted = Quoted(value)) return Text(*quoted);
    auto copy = std::make_shared<const std::string>(value);
    // Taken before the pointer is moved away; the view stays valid because the string itself does
    // not move.
    const std::string_view bytes = *copy;
    return Literal(bytes, std::move(copy));
}

Command& Command::Literal(std::string_view bytes, std::shared_ptr<const void> owner) {
    Piece piece;
    piece.literal = bytes;
    piece.isLiteral = true;
    pieces_.push_back(std::move(piece));
    owners_.push_back(std::move(owner));
    return *this;
}

}  // namespace qb::imap
