// SPDX-License-Identifier: GPL-3.0-or-later
#include "find/MozillaPrefs.h"

#include <optional>
#include <vector>

#include "store/Utf16.h"

namespace qb {
namespace {

// Turns preference text into a map of names and values in one forward pass. ReadAll skips blanks
// and comments, then lets Statement read from the shared position at_; Take, Word and String move
// that position past what they accept. A failed Statement leaves at_ wherever it stopped, so
// ReadAll sets it anew from the statement's start. String must be called only when AtQuote holds.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the statements of the file one token at a time, the way the
// program's own preference parser reads them.
class PrefsReader {
public:
    explicit PrefsReader(std::string_view text) : text_(text) {}

    std::map<std::string, std::string> ReadAll() {
        std::map<std::string, std::string> prefs;
        for (SkipBlanks(); at_ < text_.size(); SkipBlanks()) {
            // Kept because a failed read may have run far ahead: an unclosed string takes at_ to
            // the end of the text, and searching for the ';' from here still lets later statements
            // be read. The jump also moves at_ forward at least one character, so the loop ends.
            const std::size_t start = at_;
            if (auto pref = Statement()) {
                prefs[std::move(pref->first)] = std::move(pref->second);
            } else {
                // Passes over what it cannot read, up to the statement's end.
                const std::size_t end = text_.find(';', start);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            }
        }
        return prefs;
    }

private:
    std::optional<std::pair<std::string, std::string>> Statement() {
        const std::string_view function = Word();
        if (function != "user_pref" && function != "pref" && function != "sticky_pref" &&
            function != "lockPref") {
            return std::nullopt;
        }
        if (!Take('(')) return std::nullopt;
        SkipBlanks();
        if (!AtQuote()) return std::nullopt;
        std::optional<std::string> name = String();
        if (!name || !Take(',')) return std::nullopt;
        SkipBlanks();
        // A quote decides the form: 'true' in quotes and a bare true both give the text "true", so
        // the map does not tell a string from a boolean or a number.
        std::optional<std::string> value =
            AtQuote() ? String() : std::optional<std::string>(std::string(Word()));
        if (!value || value->empty()) return std::nullopt;
        // pref() may carry attributes after the value ("sticky", "locked").
        while (Take(',')) Word();
        if (!Take(')') || !Take(';')) return std::nullopt;
        return std::make_pair(std::move(*name), std::move(*value));
    }

    void SkipBlanks() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++at_;
            } else if (c == '#' || text_.substr(at_, 2) == "//") {
                const std::size_t end = text_.find('\n', at_);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(at_, 2) == "/*") {
                const std::size_t end = text_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    bool AtQuote() const { return at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\''); }

    // On a mismatch only the blanks are passed and the character stays, so Statement can try ','
    // first and then ')' at the same place.
    bool Take(char c) {
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    // Letters, digits and the signs of a number: a function's name, true,
    // false or a number.
    std::string_view Word() {
        // The result is empty when the next character is no part of a word, and at_ then stays on
        // that character.
        SkipBlanks();
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            const bool part = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '_' || c == '-' || c == '+';
            if (!part) break;
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    std::optional<std::string> String() {
        // Only the quote that opened the string closes it; the other kind inside is an ordinary
        // character.
        const char quote = text_[at_++];
        std::string value;
        std::vector<char16_t> units;  // \u escapes waiting to become UTF-8
        const auto flushUnits = [&] {
            value += Utf8FromUtf16(units.data(), units.size());
            units.clear();
        };
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == quote) {
                flushUnits();
                return value;
            }
            if (c != '\\') {
                flushUnits();
                value += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            const char escaped = text_[at_++];
            if (escaped == 'u' || escaped == 'x') {
                const std::size_t digits = escaped == 'u' ? 4 : 2;
                unsigned code = 0;
                for (std::size_t k = 0; k < digits; ++k) {
                    const int digit = at_ < text_.size() ? HexDigit(text_[at_]) : -1;
                    if (digit < 0) return std::nullopt;
                    code = code * 16 + static_cast<unsigned>(digit);
                    ++at_;
                }
                // \x names a code unit too, not a raw byte: \xE9 gives 14 * 16 + 9 = 233, which
                // becomes the two UTF-8 bytes C3 A9.
                units.push_back(static_cast<char16_t>(code));
                continue;
            }
            flushUnits();
            switch (escaped) {
                case 'n':
                    value += '\n';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 't':
                    value += '\t';
                    break;
                default:  // \\, \", \' and any other character as itself
                    value += escaped;
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::map<std::string, std::string> ReadMozillaPrefs(std::string_view text) {
    return PrefsReader(text).ReadAll();
}

}  // namespace qb
