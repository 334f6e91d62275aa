// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/ImapValues.h"

#include "common/AsciiCase.h"
#include "common/Error.h"

namespace qb::imap {
namespace {

// Turns the text of a response's data into a tree of Values by recursive descent and, the other
// way, writes text as a quoted string. Sequence and One call each other once per nested list, and
// the parser's methods share one cursor, at_, which only moves forward. Data that does not parse
// throws Error, so the caller gets the whole tree or none of it. The depth limit keeps a long run
// of "(" from using up the stack.
constexpr int kDeepest = 32;

class ValueParser {
public:
    explicit ValueParser(std::string_view data) : data_(data) {}

    std::vector<Value> All() {
        std::vector<Value> values = Sequence(0);
        // Sequence stops at a ")" without taking it. Here no list is open, so anything left over
        // is a stray one.
        if (at_ < data_.size()) Fail("a \")\" without its \"(\"");
        return values;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw Error("The server sent data that does not parse: " + what);
    }

    std::vector<Value> Sequence(int depth) {
        std::vector<Value> values;
        for (;;) {
            while (at_ < data_.size() && data_[at_] == ' ') ++at_;
            if (at_ == data_.size() || data_[at_] == ')') return values;
            values.push_back(One(depth));
        }
    }

    Value One(int depth) {
        const char c = data_[at_];
        if (c == '(') {
            // `depth` counts the lists already open: 32 nested lists pass, the 33rd "(" fails.
            if (depth == kDeepest) Fail("lists nested too deep");
            ++at_;
            Value list;
            list.type = Value::Type::List;
            list.items = Sequence(depth + 1);
            if (at_ == data_.size()) Fail("a \"(\" without its \")\"");
            ++at_;
            return list;
        }
        if (c == '"') return QuotedString();
        if (c == '{') return Literal();
        return Atom();
    }

    Value QuotedString() {
        Value value;
        value.type = Value::Type::String;
        for (++at_; at_ < data_.size(); ++at_) {
            char c = data_[at_];
            if (c == '"') {
                ++at_;
                return value;
            }
            if (c == '\r' || c == '\n') break;
            if (c == '\\') {
                // The escaped byte is added as it stands, so \" gives a quote and does not end the
                // string.
                if (++at_ == data_.size()) break;
                c = data_[at_];
            }
            value.text += c;
        }
        Fail("a quoted string without its end");
    }

    Value Literal() {
        const std::size_t close = data_.find('}', at_);
        if (close == std::string_view::npos) Fail("a literal without its length");
        std::string_view digits = data_.substr(at_ + 1, close - at_ - 1);
        if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
        // Nine digits stay below 10^9, so `length` cannot overflow even where size_t has 32 bits.
        if (digits.empty() || digits.size() > 9) Fail("a literal's length");
        std::size_t length = 0;
        for (const char d : digits) {
            if (d < '0' || d > '9') Fail("a literal's length");
            length = length * 10 + static_cast<std::size_t>(d - '0');
        }
        std::size_t start = close + 1;
        if (data_.substr(start, 2) == "\r\n") {
            start += 2;
        } else if (data_.substr(start, 1) == "\n") {
            start += 1;
        } else {
            Fail("a literal without its line end");
        }
        // `start` is at most the size here, so the subtraction cannot wrap. The bytes are then
        // taken by count, not looked at: "{3}", a line end and "a)b" give the text "a)b".
        if (length > data_.size() - start) Fail("a literal cut short");
        Value value;
        value.type = Value::Type::String;
        value.text = std::string(data_.substr(start, length));
        at_ = start + length;
        return value;
    }

    Value Atom() {
        const std::size_t start = at_;
        while (at_ < data_.size()) {
            const char c = data_[at_];
            if (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{') break;
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                Fail("a control character outside a string");
            // A list inside an atom ("BODY[HEADER.FIELDS (DATE)]") stays with it.
            if (c == '[') {
                const std::size_t close = data_.find(']', at_);
                if (close == std::string_view::npos) Fail("a \"[\" without its \"]\"");
                // The loop goes on after the "]", so "BODY[]<0>" is one atom.
                at_ = close + 1;
                continue;
            }
            ++at_;
        }
        if (at_ == start) Fail("an unexpected \"" + std::string(1, data_[at_]) + "\"");
        Value value;
        value.text = std::string(data_.substr(start, at_ - start));
        // Only a bare NIL, in any case, comes here; a quoted "NIL" stays a String.
        if (UpperAscii(value.text) == "NIL") value.type = Value::Type::Nil;
        return value;
    }

    std::string_view data_;
    std::size_t at_ = 0;
};

}  // namespace

std::vector<Value> ParseValues(std::string_view data) { return ValueParser(data).All(); }

std::optional<std::string> Quoted(std::string_view text) {
    // Counted before escaping: 1000 quotes give 2002 bytes.
    if (text.size() > 1000) return std::nullopt;
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) return std::nullopt;
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace qb::imap
