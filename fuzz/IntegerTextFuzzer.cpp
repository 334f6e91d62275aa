// SPDX-License-Identifier: GPL-3.0-or-later
// The integer-text grammar of short text columns (ParseIntegerText), checked
// against std::from_chars, and the same text read through a short text
// column (ValueAsInteger), which must agree or fail with its message.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "common/Error.h"
#include "store/ColumnValue.h"
#include "store/IntegerText.h"

namespace {

// The same grammar told another way: a blank and tab prefix, a sign, a base
// mark, then digits that std::from_chars must take whole.
std::optional<std::int32_t> Reference(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && std::string_view("$xX%&").find(text[0]) != std::string_view::npos) {
        base = text[0] == '%' ? 2 : text[0] == '&' ? 8 : 16;
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here, nor a prefix.
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    const std::uint64_t limit = base != 10 ? 0xFFFFFFFFu : negative ? 2147483648u : 2147483647u;
    if (magnitude > limit) return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<std::int32_t>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> parsed = qb::ParseIntegerText(text);
    QB_FUZZ_CHECK(parsed == Reference(text));

    // A short text value is kept up to its first NUL, as the column gives it.
    const std::string kept = text.substr(0, text.find('\0'));
    qb::Column column{"MsgPos", {qb::ColumnKind::ShortText, 255}};
    try {
        QB_FUZZ_CHECK(qb::ValueAsInteger(qb::Value(kept), column) == qb::ParseIntegerText(kept));
    } catch (const qb::Error& error) {
        QB_FUZZ_CHECK(!qb::ParseIntegerText(kept));
        QB_FUZZ_CHECK(error.message() == "\"" + kept + "\" is an invalid integer");
    }
    return 0;
}
