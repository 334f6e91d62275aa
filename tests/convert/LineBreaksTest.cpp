// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/LineBreaks.h"

namespace qb {
namespace {

// Checks that text with any mix of CR, LF and CR LF comes out with CR LF after every line, and
// that the size computed for it equals the size of the real result. A table covers short texts and
// breaks near block boundaries, and a long generated text is compared with its own lines joined
// again. The remaining tests cover the search for a watched byte, which shares a pass with the
// size count, and the splitting into lines.
struct CrLfCase {
    std::string text;
    std::string eml;
};

// GoogleTest finds this overload through the namespace of CrLfCase and uses it to show the
// parameter of a failed case, where raw breaks would be invisible.
void PrintTo(const CrLfCase& c, std::ostream* out) {
    for (char ch : c.text) {
        if (ch == '\r')
            *out << "<CR>";
        else if (ch == '\n')
            *out << "<LF>";
        else if (ch == '\0')
            *out << "<NUL>";
        else
            *out << ch;
    }
}

class CrLfTest : public testing::TestWithParam<CrLfCase> {};

TEST_P(CrLfTest, EveryBreakBecomesCrLf) {
    EXPECT_EQ(WithCrLfLineEnds(GetParam().text), GetParam().eml);
    EXPECT_EQ(CrLfSize(GetParam().text), GetParam().eml.size());
}

using namespace std::string_literals;
// A CR directly before an LF forms one break with it; any other CR or LF is a break of its own. So
// "A\n\rB" has two breaks and an empty line between them, and "A\r\r\nB" likewise. A last line
// without a break gets one, but empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, CrLfTest,
    testing::Values(CrLfCase{"", ""}, CrLfCase{"A", "A\r\n"}, CrLfCase{"A\r\n", "A\r\n"},
                    CrLfCase{"A\nB", "A\r\nB\r\n"}, CrLfCase{"A\n\rB", "A\r\n\r\nB\r\n"},
                    CrLfCase{"A\r\r\nB", "A\r\n\r\nB\r\n"}, CrLfCase{"\r\n", "\r\n"}, CrLfCase{"\r", "\r\n"},
                    CrLfCase{"\n", "\r\n"}, CrLfCase{"\n\n", "\r\n\r\n"}, CrLfCase{"A\rB\r", "A\r\nB\r\n"},
                    CrLfCase{"\r\r", "\r\n\r\n"}, CrLfCase{"a\0b\xff\x80"s, "a\0b\xff\x80\r\n"s},
                    // Breaks on either side of a 16-byte boundary.
                    CrLfCase{std::string(15, 'x') + "\r\n" + std::string(16, 'y'),
                             std::string(15, 'x') + "\r\n" + std::string(16, 'y') + "\r\n"},
                    CrLfCase{std::string(16, 'x') + "\n" + std::string(15, 'y') + "\r",
                             std::string(16, 'x') + "\r\n" + std::string(15, 'y') + "\r\n"},
                    CrLfCase{std::string(31, 'x') + "\r" + "\n" + "z", std::string(31, 'x') + "\r\nz\r\n"},
                    // A pair split by a 64-byte boundary, and a CR or an LF
                    // alone on either side of one.
                    CrLfCase{std::string(63, 'x') + "\r\n" + std::string(63, 'y') + "\r\n",
                             std::string(63, 'x') + "\r\n" + std::string(63, 'y') + "\r\n"},
                    CrLfCase{std::string(63, 'x') + "\r" + std::string(64, 'y') + "\r\n",
                             std::string(63, 'x') + "\r\n" + std::string(64, 'y') + "\r\n"},
                    CrLfCase{std::string(64, 'x') + "\n" + std::string(62, 'y') + "\r\n",
                             std::string(64, 'x') + "\r\n" + std::string(62, 'y') + "\r\n"},
                    CrLfCase{std::string(63, 'x') + "\r", std::string(63, 'x') + "\r\n"},
                    CrLfCase{std::string(127, 'x') + "\r", std::string(127, 'x') + "\r\n"}));

TEST(CrLfLongTextTest, MatchesTheLineSplitOfTheSameText) {
    // Every mix of breaks over a long text: the one-pass result equals the
    // lines joined with CR LF.
    std::string text;
    // Neighbouring pieces can merge: "\r" followed by "\n" is one break, not two. The expected
    // text is therefore built from the finished text and not piece by piece.
    const char* pieces[] = {"word", "\r", "\n", "\r\n", "\n\r", "", "long line of text here"};
    // The fixed seed gives the same text on every run, so a failure can be repeated.
    unsigned seed = 7;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1103515245 + 12345;
        // The low bits of such a generator repeat after a few steps, so the index is taken from
        // the higher ones.
        text += pieces[(seed >> 16) % 7];
    }
    std::string joined;
    for (std::string_view line : SplitLines(text)) joined += std::string(line) + "\r\n";
    EXPECT_EQ(WithCrLfLineEnds(text), joined);
    EXPECT_EQ(CrLfSize(text), joined.size());
    // Text that already has CR LF everywhere must keep its size.
    EXPECT_EQ(CrLfSize(joined), joined.size());
}

TEST(CrLfLongTextTest, EveryByteALoneBreakIsCountedPastTheCountersRange) {
    // Counted in byte-wide lanes, summed before one could pass 255.
    for (const char lone : {'\n', '\r'}) {
        // Every byte is a break here and grows to two, hence 200000. Even spread over 64 lanes
        // that is more than 1500 counts in each.
        const std::string text(100000, lone);
        EXPECT_EQ(CrLfSize(text), 200000u) << int(lone);
    }
}

TEST(SurveyTextTest, SeesTheWatchedByteAtAnyPlace) {
    for (std::size_t size : {1u, 15u, 16u, 17u, 33u, 63u, 64u, 65u, 129u, 4097u, 4112u}) {
        std::string text(size, 'x');
        // With this LF the text is one complete line and grows only by the CR, to size + 1.
        // Without it a whole CR LF would be added.
        text.back() = '\n';
        EXPECT_FALSE(SurveyText(text, '%').holdsWatched) << size;
        EXPECT_EQ(SurveyText(text, '%').crLfSize, size + 1) << size;
        for (std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
            std::string marked = text;
            // At size - 1 the mark overwrites the LF, so only holdsWatched is checked for the
            // marked text.
            marked[at] = '%';
            EXPECT_TRUE(SurveyText(marked, '%').holdsWatched) << size << " at " << at;
        }
    }
    EXPECT_FALSE(SurveyText("", '%').holdsWatched);
}

// A break ends a line and does not open another: "A\r\n" is one line, "\r\n" is one empty line,
// and "" has no lines.
TEST(SplitLinesTest, LinesWithoutBreaks) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(SplitLines(""), Lines{});
    EXPECT_EQ(SplitLines("A"), Lines{"A"});
    EXPECT_EQ(SplitLines("A\r\n"), Lines{"A"});
    EXPECT_EQ(SplitLines("\r\n"), Lines{""});
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(SplitLines("A\n\rB"), (Lines{"A", "", "B"}));
    EXPECT_EQ(SplitLines("A\rB\nC\r\nD"), (Lines{"A", "B", "C", "D"}));
}

}  // namespace
}  // namespace qb
