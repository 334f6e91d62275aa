// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::imap {

// One value of a response's data: an atom (numbers and flags included), a
// string (quoted or literal, its bytes as meant), NIL, or a parenthesised
// list of values.
struct Value {
    enum class Type { Atom, String, Nil, List };
    Type type = Type::Atom;
    std::string text;          // Atom, String
    std::vector<Value> items;  // List

    bool IsText() const noexcept { return type == Type::Atom || type == Type::String; }
};

// The values of `data` (Response::data). Throws Error for data that does not
// parse, or lists nested deeper than 32.
std::vector<Value> ParseValues(std::string_view data);

// `text` as an IMAP string: quoted when it can be, else nothing (a literal
// is needed: a line end, a NUL, a byte outside ASCII, or more than 1000
// bytes).
std::optional<std::string> Quoted(std::string_view text);

}  // namespace qb::imap
