// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>

#include "store/IntegerText.h"

namespace qb {
namespace {

// Checks which texts ParseIntegerText accepts as a 32-bit integer and which give no value, one
// table row per text.
struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

// Puts the text in quotes, so that leading and trailing blanks can be seen in a failure.
void PrintTo(const IntegerCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class IntegerTextTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerTextTest, Grammar) {
    EXPECT_EQ(ParseIntegerText(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Blanks and tabs may lead but not follow, and a single sign goes before the base mark: "-$10" is
// -16, "$-1" is nothing. "&17" is octal, 8 + 7 = 15, and "%101" binary, 4 + 1 = 5. "$FFFFFFFF"
// sets all 32 bits and reads as -1, while "$100000000" needs a 33rd bit and is refused. Decimal
// text gets no such wrapping: "2147483648" is out of range.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerTextTest,
    testing::Values(
        IntegerCase{"120", 120}, IntegerCase{" 120", 120}, IntegerCase{"\t \t120", 120}, IntegerCase{"+7", 7},
        IntegerCase{"-7", -7}, IntegerCase{"0042", 42}, IntegerCase{"2147483647", 2147483647},
        IntegerCase{"-2147483648", INT32_MIN}, IntegerCase{"2147483648", std::nullopt},
        IntegerCase{"-2147483649", std::nullopt}, IntegerCase{"00000000000000000000012", 12},
        // Base marks; other bases take the 32 bits as signed.
        IntegerCase{"$1F", 31}, IntegerCase{"x1f", 31}, IntegerCase{"X1F", 31}, IntegerCase{"0x1F", 31},
        IntegerCase{"0XaB", 171}, IntegerCase{"%101", 5}, IntegerCase{"&17", 15},
        IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"$80000000", INT32_MIN},
        IntegerCase{"$100000000", std::nullopt}, IntegerCase{"-$10", -16}, IntegerCase{" +0x10", 16},
        // Not integers.
        IntegerCase{"", std::nullopt}, IntegerCase{" ", std::nullopt}, IntegerCase{"120 ", std::nullopt},
        IntegerCase{"12a", std::nullopt}, IntegerCase{"+", std::nullopt}, IntegerCase{"$", std::nullopt},
        IntegerCase{"0x", std::nullopt}, IntegerCase{"%102", std::nullopt}, IntegerCase{"&8", std::nullopt},
        IntegerCase{"1.5", std::nullopt}, IntegerCase{"\n12", std::nullopt}, IntegerCase{"--1", std::nullopt},
        IntegerCase{"+-1", std::nullopt}, IntegerCase{"$-1", std::nullopt}));

}  // namespace
}  // namespace qb
