// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "convert/LineList.h"

namespace qb {
namespace {

ByteBuffer Bytes(const std::string& text) {
    ByteBuffer bytes(text.size());
    text.copy(bytes.data(), text.size());
    return bytes;
}

std::string NaiveJoin(const LineList& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += std::string(lines[i]) + "\r\n";
    return joined;
}

// Stretches of the text are copied whole only where that gives the same
// bytes as line after line: across every kind of break, empty lines, and
// replaced lines (empty ones too) at the start, inside and at the end.
TEST(LineListTest, JoinedTextIsEveryLineFollowedByCrLf) {
    const char* pieces[] = {"word", "\r", "\n", "\r\n", "\r\n", "\n\r", "", "a longer line of text"};
    unsigned seed = 3;
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int i = 0; i < 200; ++i) {
            seed = seed * 1103515245 + 12345;
            text += pieces[(seed >> 16) % 8];
        }
        LineList lines(text);
        ASSERT_GT(lines.size(), 2u);
        const std::size_t step = 2 + round % 5;
        for (std::size_t i = round % 2 ? 0 : 1; i < lines.size(); i += step) {
            lines.Replace(i, Bytes(i % 3 ? "replaced " + std::to_string(i) : ""));
        }
        if (round % 4 == 0) lines.Replace(lines.size() - 1, Bytes("last"));
        ASSERT_EQ(lines.JoinedWithCrLf().view(), NaiveJoin(lines)) << "round " << round;
    }
}

TEST(LineListTest, TextWithoutReplacements) {
    for (const std::string text : {"A\r\nB\r\n", "A\r\nB", "\r\n\r\n", "A\nB\r\n", "A\r\n\rB"}) {
        const LineList lines(text);
        EXPECT_EQ(lines.JoinedWithCrLf().view(), NaiveJoin(lines)) << text;
    }
}

}  // namespace
}  // namespace qb
