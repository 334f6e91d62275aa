// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/HeaderFields.h"

#include <algorithm>

namespace qb {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Printable ASCII but the colon, as a field name has it.
bool IsFieldName(std::string_view name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127 && c != ':'; });
}

// One line of the message without its break, and where the line after it
// begins.
struct Line {
    std::string_view text;
    std::size_t next;
};

Line LineAt(std::string_view message, std::size_t begin) {
    std::size_t end = begin;
    while (end < message.size() && message[end] != '\r' && message[end] != '\n') ++end;
    std::size_t next = end;
    if (next < message.size() && message[next] == '\r') ++next;
    if (next < message.size() && message[next] == '\n') ++next;
    return {message.substr(begin, end - begin), next};
}

// The body of `line` when it is a field called `name`.
std::optional<std::string_view> BodyOf(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || !SameIgnoringAsciiCase(line.substr(0, name.size()), name))
        return std::nullopt;
    std::size_t colon = name.size();
    while (colon < line.size() && IsBlank(line[colon])) ++colon;  // the obsolete "Date :"
    if (colon == line.size() || line[colon] != ':') return std::nullopt;
    return line.substr(colon + 1);
}

std::string WithoutOuterBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The values of the fields called `name`, in order; the first alone with
// `firstOnly`.
std::vector<std::string> Values(std::string_view message, std::string_view name, bool firstOnly) {
    std::vector<std::string> values;
    if (!IsFieldName(name)) return values;
    std::size_t at = 0;
    while (at < message.size()) {
        const Line line = LineAt(message, at);
        if (line.text.empty()) break;  // the empty line that ends the header
        at = line.next;
        const std::optional<std::string_view> body = BodyOf(line.text, name);
        if (!body) continue;
        std::string value(*body);
        for (Line more = LineAt(message, at); !more.text.empty() && IsBlank(more.text[0]);
             more = LineAt(message, at)) {
            value += more.text;
            at = more.next;
        }
        values.push_back(WithoutOuterBlanks(value));
        if (firstOnly) break;
    }
    return values;
}

}  // namespace

std::optional<std::string> FindHeaderField(std::string_view message, std::string_view name) {
    std::vector<std::string> values = Values(message, name, true);
    if (values.empty()) return std::nullopt;
    return std::move(values.front());
}

std::vector<std::string> FindHeaderFields(std::string_view message, std::string_view name) {
    return Values(message, name, false);
}

}  // namespace qb
