// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "imap/ImapValues.h"
#include "imap/ResponseReader.h"

namespace qb::imap {
namespace {

// Every response in `bytes`, fed in pieces of `piece` bytes.
std::vector<Response> ReadAll(const std::string& bytes, std::size_t piece, std::size_t limit = 1 << 20) {
    // One reader lives through all the pieces, so a response cut at any byte has to be put
    // together from what earlier calls to Feed left behind.
    ResponseReader reader(limit);
    std::vector<Response> responses;
    // The piece must not be zero or the loop would never advance. The last one may be shorter, as
    // substr clamps it: 12 bytes in pieces of 7 go in as 7 and 5.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.Feed(std::string_view(bytes).substr(at, piece));
        while (std::optional<Response> response = reader.Next()) responses.push_back(std::move(*response));
    }
    // Bytes that never completed a response are dropped with the reader, so a caller notices them
    // only by a missing entry.
    return responses;
}

// The table rows fill these fields by position, so their order matters. The number is optional to
// keep "no number" apart from a number of 0.
struct Case {
    std::string bytes;
    Response::Kind kind;
    std::string tag, status, code, text, data;
    std::optional<std::uint32_t> number;
};

// The rows fix the normal form of a response: the code comes without its brackets, a status sent
// as "no" is reported as "NO", and in "* 23 EXISTS" the 23 goes into the number while the word
// becomes the text.
const Case kCases[] = {
    {"* OK [CAPABILITY IMAP4rev1 LITERAL+] Dovecot ready.\r\n", Response::Kind::Untagged, "", "OK",
     "CAPABILITY IMAP4rev1 LITERAL+", "Dovecot ready.", "", std::nullopt},
    {"Q7 OK [APPENDUID 1797821738 4:6] Append completed.\r\n", Response::Kind::Tagged, "Q7", "OK",
     "APPENDUID 1797821738 4:6", "Append completed.", "", std::nullopt},
    {"Q8 no [LIMIT] Mail size is larger\r\n", Response::Kind::Tagged, "Q8", "NO", "LIMIT",
     "Mail size is larger", "", std::nullopt},
    {"Q9 BAD Error in IMAP command\r\n", Response::Kind::Tagged, "Q9", "BAD", "", "Error in IMAP command", "",
     std::nullopt},
    {"+ Ready for literal data\r\n", Response::Kind::Continuation, "", "", "", "Ready for literal data", "",
     std::nullopt},
    {"+\r\n", Response::Kind::Continuation, "", "", "", "", "", std::nullopt},
    {"* 23 EXISTS\r\n", Response::Kind::Untagged, "", "", "", "EXISTS", "", 23u},
    {"* SEARCH 2 5 9\r\n", Response::Kind::Untagged, "", "", "", "SEARCH", "2 5 9", std::nullopt},
    {"* SEARCH\r\n", Response::Kind::Untagged, "", "", "", "SEARCH", "", std::nullopt},
    {"* BYE Server shutting down.\r\n", Response::Kind::Untagged, "", "BYE", "", "Server shutting down.", "",
     std::nullopt},
    // A literal that holds a line end and what looks like a response.
    {"* LIST (\\HasNoChildren) \"/\" {13}\r\nA\r\nQ1 OK x\r\n.\r\n", Response::Kind::Untagged, "", "", "",
     "LIST", "(\\HasNoChildren) \"/\" {13}\r\nA\r\nQ1 OK x\r\n.", std::nullopt},
    // A line end of LF alone, as some servers send.
    {"Q2 OK done\n", Response::Kind::Tagged, "Q2", "OK", "", "done", "", std::nullopt},
};

TEST(ResponseReaderTest, ReadsEachKindInAnyPieces) {
    for (const Case& expected : kCases) {
        // Pieces of 1 byte part every CR from its LF and cut inside each literal; the last size
        // feeds the whole response at once.
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, expected.bytes.size()}) {
            const std::vector<Response> responses = ReadAll(expected.bytes, piece);
            ASSERT_EQ(responses.size(), 1u) << expected.bytes << " in pieces of " << piece;
            const Response& got = responses[0];
            EXPECT_EQ(got.kind, expected.kind) << expected.bytes;
            EXPECT_EQ(got.tag, expected.tag) << expected.bytes;
            EXPECT_EQ(got.status, expected.status) << expected.bytes;
            EXPECT_EQ(got.code, expected.code) << expected.bytes;
            EXPECT_EQ(got.text, expected.text) << expected.bytes;
            EXPECT_EQ(got.data, expected.data) << expected.bytes;
            EXPECT_EQ(got.number, expected.number) << expected.bytes;
            // The raw bytes keep everything that was fed, including the line end and the literal's
            // announcement.
            EXPECT_EQ(got.raw, expected.bytes);
        }
    }
}

TEST(ResponseReaderTest, KeepsResponsesApartAndWaitsForTheRest) {
    ResponseReader reader;
    // This holds one whole response and the start of a second, whose literal has 2 of its 5 bytes.
    reader.Feed("* 1 EXISTS\r\n* LIST () \"/\" {5}\r\nab");
    ASSERT_TRUE(reader.Next());
    EXPECT_FALSE(reader.Next()) << "the literal has not all come";
    reader.Feed("cde\r\nQ3 OK");
    // The new bytes complete the LIST response and already begin the next one, which must not leak
    // into its data.
    const std::optional<Response> list = reader.Next();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->data, "() \"/\" {5}\r\nabcde");
    EXPECT_FALSE(reader.Next()) << "the line has not ended";
    // The five bytes are "Q3 OK": the completed LIST response no longer counts as buffered.
    EXPECT_EQ(reader.Buffered(), 5u);
    reader.Feed(" done\r\n");
    EXPECT_EQ(reader.Next()->tag, "Q3");
}

TEST(ResponseReaderTest, RefusesWhatIsNotImapOrTooLong) {
    const std::string bad[] = {
        "\r\n",
        "Q1 MAYBE fine\r\n",
        "Q1\r\n",
        "*\r\n",
        "* OK [APPENDUID 1 2 never closed\r\n",
        " OK [UIDVALIDITY 1] no tag\r\n",
        "Q(1 OK not an atom\r\n",
    };
    // Each entry goes in as a single piece, so the refusal comes from its content and not from
    // where it was cut.
    for (const std::string& bytes : bad) {
        EXPECT_THROW(ReadAll(bytes, bytes.size()), Error) << bytes;
    }
    // The limit holds for a line without its end, a literal announced and a
    // response whose parts add up.
    EXPECT_THROW(ReadAll(std::string(200, 'x'), 10, 100), Error);
    // The line itself is short; the 101 announced bytes alone break the limit of 100, and the
    // reader must refuse before any of them arrive.
    EXPECT_THROW(ReadAll("* LIST () \"/\" {101}\r\n", 100, 100), Error);
    // Each literal would fit by itself. The first line and literal take 10 + 60 bytes, the second
    // announcement 7 more, and its 60 bytes would bring the total to 137.
    EXPECT_THROW(ReadAll("* X {60}\r\n" + std::string(60, 'y') + " {60}\r\n", 100, 100), Error);
    // Twenty nines do not fit into 64 bits, so the size must be refused and not wrap round to a
    // small number.
    EXPECT_THROW(ReadAll("* X {99999999999999999999}\r\n", 100, 100), Error);
    // The counterpart that fits: 10 + 80 + 2 = 92 bytes stay under the limit of 100, although they
    // arrive in pieces of 7.
    EXPECT_NO_THROW(ReadAll("* X {80}\r\n" + std::string(80, 'y') + "\r\n", 7, 100));
}

TEST(ImapValuesTest, ParsesAtomsStringsListsAndLiterals) {
    const std::vector<Value> values = ParseValues(
        "(\\HasNoChildren \\Sent) \"/\" \"a \\\"b\\\\\" NIL {3}\r\nx y BODY[HEADER.FIELDS (DATE)] 42");
    // The list counts as one value, with its two flags as its items, so seven values remain at the
    // top level.
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0].type, Value::Type::List);
    ASSERT_EQ(values[0].items.size(), 2u);
    EXPECT_EQ(values[0].items[1].text, "\\Sent");
    EXPECT_EQ(values[1].text, "/");
    EXPECT_EQ(values[2].type, Value::Type::String);
    // The escapes are resolved: a backslash before a quote or another backslash is dropped and the
    // character after it kept.
    EXPECT_EQ(values[2].text, "a \"b\\");
    EXPECT_EQ(values[3].type, Value::Type::Nil);
    // The literal's length decides where it ends, so the blank inside "x y" does not split it.
    EXPECT_EQ(values[4].text, "x y");
    // Blanks and parentheses between the square brackets belong to the atom, which therefore stays
    // one value.
    EXPECT_EQ(values[5].text, "BODY[HEADER.FIELDS (DATE)]");
    EXPECT_EQ(values[6].text, "42");
}

TEST(ImapValuesTest, RefusesDataThatDoesNotParse) {
    const std::string bad[] = {
        "(a b",
        "a)",
        "\"open",
        "{5}\r\nab",
        "{x}\r\nab",
        "{3}ab",
        "a\r\nb",
        "[never",
        std::string(40, '(') + std::string(40, ')'),  // deeper than any server nests
    };
    // ParseValues gets the data as complete, so an open list, string or literal is an error here,
    // whereas ResponseReader would wait for more bytes.
    for (const std::string& data : bad) EXPECT_THROW(ParseValues(data), Error) << data;
}

TEST(ImapValuesTest, QuotesWhatCanBeQuoted) {
    EXPECT_EQ(Quoted("INBOX"), "\"INBOX\"");
    EXPECT_EQ(Quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(Quoted(""), "\"\"");
    // An empty result means the text cannot go out as a quoted string: here for a line end, for
    // bytes outside ASCII and for 1001 characters.
    EXPECT_EQ(Quoted("line\r\nend"), std::nullopt);
    EXPECT_EQ(Quoted("caf\xC3\xA9"), std::nullopt);
    EXPECT_EQ(Quoted(std::string(1001, 'a')), std::nullopt);
}

}  // namespace
}  // namespace qb::imap
