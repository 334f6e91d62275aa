// SPDX-License-Identifier: GPL-3.0-or-later
// The declared type to kind and size parsing (ColumnTypeFromDeclared): any
// text, with any storage class of the first row.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "store/ColumnKind.h"

namespace {

std::string WithCase(std::string_view text, bool upper) {
    std::string out(text);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool IsShortText(qb::ColumnKind kind) {
    return kind == qb::ColumnKind::ShortText || kind == qb::ColumnKind::WideShortText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto storage = static_cast<qb::StorageClass>(data[0] % 5 + 1);
    const std::string_view declared(reinterpret_cast<const char*>(data + 1), size - 1);

    const qb::ColumnType type = qb::ColumnTypeFromDeclared(declared, storage);
    QB_FUZZ_CHECK(static_cast<int>(type.kind) >= 0 && type.kind <= qb::ColumnKind::Bytes);
    QB_FUZZ_CHECK(type.size >= 0 && type.size <= qb::kMaxTextSize);
    if (!IsShortText(type.kind)) QB_FUZZ_CHECK(type.size == qb::kDefaultTextSize);
    if (declared.find('(') == std::string_view::npos) QB_FUZZ_CHECK(type.size == qb::kDefaultTextSize);

    // Only the letters a to z are compared without regard to case.
    for (const bool upper : {true, false}) {
        const qb::ColumnType other = qb::ColumnTypeFromDeclared(WithCase(declared, upper), storage);
        QB_FUZZ_CHECK(other.kind == type.kind && other.size == type.size);
    }
    return 0;
}
