// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/TabFields.h"

#include "common/Error.h"

namespace qb {

// Turns a text into a field free of raw TAB, CR and LF, and back again. The backslash has to be
// escaped as well, or the way back would be ambiguous: a TAB becomes \t, while a backslash
// followed by the letter t becomes \\t.
std::string TabFieldEscaped(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string TabFieldUnescaped(std::string_view value) {
    std::string plain;
    plain.reserve(value.size());
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] != '\\') {
            plain += value[at];
            continue;
        }
        // Steps onto the byte after the backslash; the end must be ruled out before the switch
        // reads it.
        if (++at == value.size()) throw Error("a \"\\\" ends a value");
        switch (value[at]) {
            case '\\':
                plain += '\\';
                break;
            case 't':
                plain += '\t';
                break;
            case 'r':
                plain += '\r';
                break;
            case 'n':
                plain += '\n';
                break;
            default:
                // Accepts just the four escapes that TabFieldEscaped writes, so no other backslash
                // pair passes through unnoticed.
                throw Error("an unknown escape \"\\" + std::string(1, value[at]) + "\"");
        }
    }
    return plain;
}

}  // namespace qb
