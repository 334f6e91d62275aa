// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/FetchedMessage.h"

#include <charconv>

#include "common/AsciiCase.h"
#include "imap/ImapValues.h"

namespace qb::imap {
namespace {

template <typename Number>
std::optional<Number> NumberOf(const Value& value) {
    Number number = 0;
    const std::string& text = value.text;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must fill the whole atom: "12a" stops after 12 and is refused, as are empty text
    // and a value too large for the type.
    if (value.type != Value::Type::Atom || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

}  // namespace

FetchedMessage ParseFetched(const Response& response) {
    FetchedMessage message;
    std::vector<Value> values = ParseValues(response.data);
    // Data that does not begin with a list gives a message with every item unset, not an error.
    if (values.empty() || values[0].type != Value::Type::List) return message;
    std::vector<Value>& items = values[0].items;
    // Names and values alternate: (UID 7 RFC822.SIZE 300) is read at k = 0 and k = 2. A last name
    // without a value is left out.
    for (std::size_t k = 0; k + 1 < items.size(); k += 2) {
        const std::string name = UpperAscii(items[k].text);
        Value& value = items[k + 1];
        if (name == "UID") {
            message.uid = NumberOf<std::uint32_t>(value);
        } else if (name == "RFC822.SIZE") {
            message.size = NumberOf<std::uint64_t>(value);
        } else if (name == "BODY[]" && value.type == Value::Type::String) {
            message.body = std::move(value.text);
        } else if (name.rfind("BODY[HEADER", 0) == 0 && value.type == Value::Type::String) {
            // Only the start of the name is compared, as the section may go on: BODY[HEADER.FIELDS
            // (MESSAGE-ID)].
            message.header = std::move(value.text);
        }
    }
    return message;
}

}  // namespace qb::imap
