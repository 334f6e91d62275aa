// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verify/Verify.h"

namespace qb {
namespace {

using Kind = MessageProblem::Kind;

// Message n of the mailbox: a text of its own, longer with each number.
std::string Text(int number) {
    // The length is 12 + 10 * number bytes for a number of one digit: 22 for message 1, 72 for
    // message 6. No two texts are equal, so an undamaged one matches a single message.
    return "Subject: " + std::to_string(number) + "\n\n" + std::string(10 * number, 'x');
}

// Each digest is taken from the same Text(n) that the tests put in the destination, so an
// undamaged text matches by its digest.
ExpectedMessages::Mailbox Inbox(int count) {
    ExpectedMessages::Mailbox inbox{"Inbox", {}};
    for (int n = 1; n <= count; ++n)
        inbox.messages.push_back({n, "subject " + std::to_string(n), DigestOf(Text(n))});
    return inbox;
}

FoundMessage Found(const std::string& text, std::int32_t number, bool cut = false) {
    return {number, DigestOf(text), cut};
}

// The store's 6 messages as found, with `numbered` false as an mbox tells them
// (no numbers), after `damage`.
struct Case {
    const char* name;
    std::vector<std::string> texts;  // what the destination holds, in its order
    // Runs parallel to `texts`: Check reads numbers[k] for each text when numbered, so it must be
    // at least as long.
    std::vector<std::int32_t> numbers;
    std::vector<std::pair<std::int32_t, Kind>> problems;
    // May be shorter than `texts`; what lies beyond its end counts as not cut.
    std::vector<bool> cut = {};
};

std::vector<std::string> Intact() {
    std::vector<std::string> texts;
    for (int n = 1; n <= 6; ++n) texts.push_back(Text(n));
    return texts;
}

std::vector<std::int32_t> Numbers(std::initializer_list<std::int32_t> numbers) { return numbers; }

// Turns the "j" of "Subject" into "J" and keeps the size, so the result differs without being
// shorter. The text needs at least four bytes.
std::string Flipped(std::string text) {
    text[3] ^= 0x20;
    return text;
}

// Keeps only number and kind, which a case can spell out in a line; copies, sizes and subjects are
// checked in tests of their own.
std::vector<std::pair<std::int32_t, Kind>> ProblemsOf(const MailboxVerification& outcome) {
    std::vector<std::pair<std::int32_t, Kind>> problems;
    for (const MessageProblem& problem : outcome.problems)
        problems.emplace_back(problem.number, problem.kind);
    return problems;
}

// Compares `c` with a mailbox of six messages. Without numbers every found message gets 0, and the
// same problems must come out of the order and the digests alone.
void Check(const Case& c, bool numbered) {
    std::vector<FoundMessage> found;
    for (std::size_t k = 0; k < c.texts.size(); ++k) {
        const bool cut = k < c.cut.size() && c.cut[k];
        found.push_back(Found(c.texts[k], numbered ? c.numbers[k] : 0, cut));
    }
    const MailboxVerification outcome = CompareMailbox(Inbox(6), found);
    EXPECT_EQ(ProblemsOf(outcome), c.problems) << c.name << (numbered ? ", numbered" : ", in order only");
    EXPECT_EQ(outcome.expected, 6);
    // Holds because each case lists a message at most once, and a duplicated one counts as a
    // problem, not as intact. With 1 duplicated, 4 truncated, 5 and 6 missing, 6 - 4 leaves
    // messages 2 and 3.
    EXPECT_EQ(outcome.intact, 6 - static_cast<std::int32_t>(c.problems.size())) << c.name;
}

TEST(CompareMailboxTest, NamesExactlyTheDamagedMessageWhetherNumbersOrOnlyTheOrderAreKnown) {
    std::vector<std::string> texts = Intact();
    // A missing or doubled message shifts all that follow, so without numbers the later damage
    // must still be laid to the right message. The foreign one, numbered 77 or 0, matches nothing
    // and is no problem.
    const std::vector<Case> cases = {
        {"intact", texts, Numbers({1, 2, 3, 4, 5, 6}), {}},
        {"a byte flipped",
         {texts[0], texts[1], texts[2], Flipped(texts[3]), texts[4], texts[5]},
         Numbers({1, 2, 3, 4, 5, 6}),
         {{4, Kind::Differs}}},
        {"truncated",
         {texts[0], texts[1], texts[2], texts[3], texts[4].substr(0, 20), texts[5]},
         Numbers({1, 2, 3, 4, 5, 6}),
         {{5, Kind::Truncated}}},
        {"the last one truncated",
         {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5].substr(0, 30)},
         Numbers({1, 2, 3, 4, 5, 6}),
         {{6, Kind::Truncated}}},
        {"removed",
         {texts[0], texts[2], texts[3], texts[4], texts[5]},
         Numbers({1, 3, 4, 5, 6}),
         {{2, Kind::Missing}}},
        {"the first removed",
         {texts[1], texts[2], texts[3], texts[4], texts[5]},
         Numbers({2, 3, 4, 5, 6}),
         {{1, Kind::Missing}}},
        {"duplicated",
         {texts[0], texts[1], texts[2], texts[2], texts[3], texts[4], texts[5]},
         Numbers({1, 2, 3, 3, 4, 5, 6}),
         {{3, Kind::Duplicated}}},
        {"one removed and a later one flipped",
         {texts[0], texts[1], texts[3], Flipped(texts[4]), texts[5]},
         Numbers({1, 2, 4, 5, 6}),
         {{3, Kind::Missing}, {5, Kind::Differs}}},
        {"one duplicated and a later one cut",
         {texts[0], texts[0], texts[1], texts[2], texts[3].substr(0, 9)},
         Numbers({1, 1, 2, 3, 4}),
         {{1, Kind::Duplicated}, {4, Kind::Truncated}, {5, Kind::Missing}, {6, Kind::Missing}}},
        {"a foreign message besides",
         {texts[0], texts[1], "Subject: mine\n\n", texts[2], texts[3], texts[4], texts[5]},
         Numbers({1, 2, 77, 3, 4, 5, 6}),
         {}},
        {"nothing there",
         {},
         Numbers({}),
         {{1, Kind::Missing},
          {2, Kind::Missing},
          {3, Kind::Missing},
          {4, Kind::Missing},
          {5, Kind::Missing},
          {6, Kind::Missing}}},
    };
    for (const Case& c : cases) {
        Check(c, true);
        Check(c, false);
    }
}

// Message 6 keeps its 72 bytes with one changed, which is Kind::Differs for the flipped byte
// above; here the `cut` flag makes it Truncated.
TEST(CompareMailboxTest, AMessageSeenToEndEarlyIsTruncatedEvenAtItsFullSize) {
    std::vector<std::string> texts = Intact();
    texts[5] = Flipped(texts[5]);
    Check({"cut",
           texts,
           Numbers({1, 2, 3, 4, 5, 6}),
           {{6, Kind::Truncated}},
           {false, false, false, false, false, true}},
          false);
}

TEST(CompareMailboxTest, FilesUnderOtherNumbersHoldingTheMessagesAreIntact) {
    const std::vector<std::string> texts = Intact();
    std::vector<FoundMessage> found;
    // Message 6 comes first under number 1, message 1 last under number 6. Every number names
    // another message, so only the digests can show that all six are there.
    for (int n = 6; n >= 1; --n) found.push_back(Found(texts[static_cast<std::size_t>(n - 1)], 7 - n));
    const MailboxVerification outcome = CompareMailbox(Inbox(6), found);
    EXPECT_EQ(outcome.intact, 6);
    EXPECT_TRUE(outcome.problems.empty());
}

// The digests cannot tell which of three equal messages is gone, so the numbers 1 and 3 must point
// at 2, and one copy must not serve for two messages.
TEST(CompareMailboxTest, EqualMessagesOfTheStoreEachNeedACopyOfTheirOwn) {
    ExpectedMessages::Mailbox inbox{"Inbox", {}};
    for (int n = 1; n <= 3; ++n) inbox.messages.push_back({n, "same", DigestOf("Subject: same\n\n")});
    // The file of message 2 is gone; the others hold the same bytes.
    const MailboxVerification numbered =
        CompareMailbox(inbox, {Found("Subject: same\n\n", 1), Found("Subject: same\n\n", 3)});
    EXPECT_EQ(ProblemsOf(numbered), (std::vector<std::pair<std::int32_t, Kind>>{{2, Kind::Missing}}));
    // Three copies of three equal messages are no duplicate.
    const MailboxVerification all = CompareMailbox(
        inbox, {Found("Subject: same\n\n", 0), Found("Subject: same\n\n", 0), Found("Subject: same\n\n", 0)});
    EXPECT_EQ(all.intact, 3);
}

TEST(CompareMailboxTest, ASecondFileOfOneNumberWithOtherBytesMakesItDuplicated) {
    // As a mail reader that copied a Maildir message under a new flag and
    // changed the copy.
    const std::vector<std::string> texts = Intact();
    std::vector<FoundMessage> found;
    for (int n = 1; n <= 6; ++n) found.push_back(Found(texts[static_cast<std::size_t>(n - 1)], n));
    // Goes in right after the true message 2, which stays. The changed copy matches no digest, so
    // only its number ties it to message 2.
    found.insert(found.begin() + 2, Found(Flipped(texts[1]), 2));
    const MailboxVerification outcome = CompareMailbox(Inbox(6), found);
    ASSERT_EQ(ProblemsOf(outcome), (std::vector<std::pair<std::int32_t, Kind>>{{2, Kind::Duplicated}}));
    EXPECT_EQ(outcome.problems[0].copies, 2);
}

TEST(CompareMailboxTest, TheLinesNameMailboxNumberSubjectAndWhatIsWrong) {
    // Message 1 twice, 5 of the 32 bytes of message 2 and nothing of message 3: one problem for
    // each message.
    std::vector<FoundMessage> found = {Found(Text(1), 1), Found(Text(1), 1), Found(Text(2).substr(0, 5), 2)};
    Verification verification;
    verification.mailboxes.push_back(CompareMailbox(Inbox(3), found));
    std::vector<std::string> lines;
    for (const MessageProblem& problem : verification.mailboxes[0].problems)
        lines.push_back(ProblemLine(problem));
    EXPECT_THAT(lines, testing::ElementsAre("Inbox, message 1, \"subject 1\": duplicated (2 copies)",
                                            "Inbox, message 2, \"subject 2\": truncated (5 of " +
                                                std::to_string(Text(2).size()) + " bytes)",
                                            "Inbox, message 3, \"subject 3\": missing"));
    // A duplicated message does not count as verified either, so none of the three is left.
    EXPECT_EQ(VerifiedLine(verification), "Verified 0 of 3 messages");
    EXPECT_TRUE(verification.Damaged());
}

}  // namespace
}  // namespace qb
