// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/Verify.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

namespace qb {
namespace {

struct DigestHash {
    std::size_t operator()(const ContentDigest& digest) const noexcept {
        std::size_t value;
        std::memcpy(&value, digest.sha256.data(), sizeof value);  // a SHA-256 is spread evenly already
        return value ^ static_cast<std::size_t>(digest.size);
    }
};

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Which expected message each found one was matched with, and back.
class Matching {
public:
    Matching(std::size_t expected, std::size_t found)
        : foundOf_(expected, kNone), expectedOf_(found, kNone) {}

    void Match(std::size_t e, std::size_t f) {
        foundOf_[e] = f;
        expectedOf_[f] = e;
    }
    bool ExpectedMatched(std::size_t e) const { return foundOf_[e] != kNone; }
    bool FoundMatched(std::size_t f) const { return expectedOf_[f] != kNone; }
    std::size_t FoundOf(std::size_t e) const { return foundOf_[e]; }

private:
    std::vector<std::size_t> foundOf_;
    std::vector<std::size_t> expectedOf_;
};

// Intact messages, matched by digest: first those whose number agrees too,
// so that equal messages of the store each keep their own file, then any.
void MatchByDigest(const std::vector<ExpectedMessage>& expected, const std::vector<FoundMessage>& found,
                   Matching& matching) {
    std::unordered_map<ContentDigest, std::vector<std::size_t>, DigestHash> byDigest;
    for (std::size_t f = found.size(); f-- > 0;) byDigest[found[f].digest].push_back(f);  // first found last
    const auto take = [&](std::size_t e, bool sameNumber) {
        const auto list = byDigest.find(expected[e].digest);
        if (list == byDigest.end()) return;
        std::vector<std::size_t>& candidates = list->second;
        for (auto at = candidates.rbegin(); at != candidates.rend(); ++at) {
            if (sameNumber && found[*at].number != expected[e].number) continue;
            matching.Match(e, *at);
            candidates.erase(std::next(at).base());
            return;
        }
    };
    for (std::size_t e = 0; e < expected.size(); ++e) take(e, true);
    for (std::size_t e = 0; e < expected.size(); ++e) {
        if (!matching.ExpectedMatched(e)) take(e, false);
    }
}

// The matched pairs that keep their order on both sides, as many as can:
// between two of them lies the stretch in which the damaged copies of the
// unmatched messages are looked for. Each as (expected, found), in order.
std::vector<std::pair<std::size_t, std::size_t>> OrderedAnchors(const Matching& matching,
                                                                std::size_t expected) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t e = 0; e < expected; ++e) {
        if (matching.ExpectedMatched(e)) pairs.emplace_back(e, matching.FoundOf(e));
    }
    // The longest run of increasing found places (patience sorting).
    std::vector<std::size_t> tails;  // index into pairs of the smallest tail of each length
    std::vector<std::size_t> before(pairs.size(), kNone);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto at =
            std::lower_bound(tails.begin(), tails.end(), pairs[p].second,
                             [&](std::size_t tail, std::size_t f) { return pairs[tail].second < f; });
        if (at != tails.begin()) before[p] = *std::prev(at);
        if (at == tails.end()) {
            tails.push_back(p);
        } else {
            *at = p;
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> anchors;
    for (std::size_t p = tails.empty() ? kNone : tails.back(); p != kNone; p = before[p])
        anchors.push_back(pairs[p]);
    std::reverse(anchors.begin(), anchors.end());
    return anchors;
}

// The cost of taking found message `f` for a damaged copy of `e`, against 4
// for leaving either one alone: the same size points to changed bytes, a
// shorter one to a cut.
int PairingCost(const ExpectedMessage& e, const FoundMessage& f) {
    if (f.digest.size == e.digest.size) return f.cut ? 3 : 2;
    return f.cut || f.digest.size < e.digest.size ? 3 : 4;
}
constexpr int kLeftAlone = 4;
// Beyond this many cells the stretch is paired in order: such a stretch is
// damaged throughout, and any pairing says as much.
constexpr std::size_t kMostAlignmentCells = std::size_t{1} << 22;

// Pairs the unmatched expected messages of one stretch with the unmatched
// found ones of the same stretch, keeping their order, at the least cost.
void PairInOrder(const std::vector<ExpectedMessage>& expected, const std::vector<FoundMessage>& found,
                 const std::vector<std::size_t>& es, const std::vector<std::size_t>& fs, Matching& pairs) {
    if (es.empty() || fs.empty()) return;
    const std::size_t rows = es.size() + 1, columns = fs.size() + 1;
    if (rows * columns > kMostAlignmentCells) {
        for (std::size_t k = 0; k < std::min(es.size(), fs.size()); ++k) pairs.Match(es[k], fs[k]);
        return;
    }
    std::vector<int> cost(rows * columns);
    const auto at = [&](std::size_t a, std::size_t b) -> int& { return cost[a * columns + b]; };
    for (std::size_t a = 0; a < rows; ++a) {
        for (std::size_t b = 0; b < columns; ++b) {
            if (a == 0 && b == 0) continue;
            int best = std::numeric_limits<int>::max();
            if (a > 0) best = std::min(best, at(a - 1, b) + kLeftAlone);
            if (b > 0) best = std::min(best, at(a, b - 1) + kLeftAlone);
            if (a > 0 && b > 0)
                best = std::min(best, at(a - 1, b - 1) + PairingCost(expected[es[a - 1]], found[fs[b - 1]]));
            at(a, b) = best;
        }
    }
    // Back from the end; of equal choices the later expected message is the
    // one left alone, so that what a cut file lost is what came last.
    for (std::size_t a = es.size(), b = fs.size(); a > 0 && b > 0;) {
        if (at(a, b) == at(a - 1, b) + kLeftAlone) {
            --a;
        } else if (at(a, b) == at(a - 1, b - 1) + PairingCost(expected[es[a - 1]], found[fs[b - 1]])) {
            pairs.Match(es[a - 1], fs[b - 1]);
            --a;
            --b;
        } else {
            --b;
        }
    }
}

// Damaged copies: a found message with the number of an unmatched one, or,
// without a number, one in the same stretch between intact neighbours.
Matching PairDamaged(const std::vector<ExpectedMessage>& expected, const std::vector<FoundMessage>& found,
                     const Matching& intact) {
    Matching damaged(expected.size(), found.size());
    std::multimap<std::int32_t, std::size_t> unmatchedByNumber;
    for (std::size_t f = 0; f < found.size(); ++f) {
        if (!intact.FoundMatched(f) && found[f].number > 0) unmatchedByNumber.emplace(found[f].number, f);
    }
    for (std::size_t e = 0; e < expected.size(); ++e) {
        if (intact.ExpectedMatched(e)) continue;
        const auto candidate = unmatchedByNumber.find(expected[e].number);
        if (candidate == unmatchedByNumber.end()) continue;
        damaged.Match(e, candidate->second);
        unmatchedByNumber.erase(candidate);
    }

    const auto anchors = OrderedAnchors(intact, expected.size());
    const auto stretchOf = [&](std::size_t place, bool ofFound) {
        return static_cast<std::size_t>(
            std::partition_point(
                anchors.begin(), anchors.end(),
                [&](const auto& anchor) { return (ofFound ? anchor.second : anchor.first) < place; }) -
            anchors.begin());
    };
    std::vector<std::vector<std::size_t>> es(anchors.size() + 1), fs(anchors.size() + 1);
    for (std::size_t e = 0; e < expected.size(); ++e) {
        if (!intact.ExpectedMatched(e) && !damaged.ExpectedMatched(e)) es[stretchOf(e, false)].push_back(e);
    }
    for (std::size_t f = 0; f < found.size(); ++f) {
        if (!intact.FoundMatched(f) && found[f].number == 0) fs[stretchOf(f, true)].push_back(f);
    }
    for (std::size_t stretch = 0; stretch < es.size(); ++stretch) {
        PairInOrder(expected, found, es[stretch], fs[stretch], damaged);
    }
    return damaged;
}

MessageProblem ProblemOf(MessageProblem::Kind kind, const std::string& mailbox,
                         const ExpectedMessage& message) {
    MessageProblem problem;
    problem.kind = kind;
    problem.mailbox = mailbox;
    problem.number = message.number;
    problem.subject = message.subject;
    problem.expectedSize = message.digest.size;
    return problem;
}

}  // namespace

MailboxVerification CompareMailbox(const ExpectedMessages::Mailbox& mailbox,
                                   const std::vector<FoundMessage>& found) {
    const std::vector<ExpectedMessage>& expected = mailbox.messages;
    Matching intact(expected.size(), found.size());
    MatchByDigest(expected, found, intact);
    const Matching damaged = PairDamaged(expected, found, intact);

    // Copies beyond the first: what is left over with the digest or the
    // number of a message found intact.
    std::vector<std::int32_t> copies(expected.size(), 0);
    std::unordered_map<ContentDigest, std::size_t, DigestHash> intactByDigest;
    std::unordered_map<std::int32_t, std::size_t> intactByNumber;
    for (std::size_t e = 0; e < expected.size(); ++e) {
        if (!intact.ExpectedMatched(e)) continue;
        copies[e] = 1;
        intactByDigest.try_emplace(expected[e].digest, e);
        intactByNumber.try_emplace(expected[e].number, e);
    }
    for (std::size_t f = 0; f < found.size(); ++f) {
        if (intact.FoundMatched(f) || damaged.FoundMatched(f)) continue;
        if (const auto same = intactByDigest.find(found[f].digest); same != intactByDigest.end()) {
            ++copies[same->second];
        } else if (const auto named = intactByNumber.find(found[f].number);
                   found[f].number > 0 && named != intactByNumber.end()) {
            ++copies[named->second];
        }
    }

    MailboxVerification outcome;
    outcome.name = mailbox.name;
    outcome.expected = static_cast<std::int32_t>(expected.size());
    for (std::size_t e = 0; e < expected.size(); ++e) {
        if (copies[e] == 1) {
            ++outcome.intact;
        } else if (copies[e] > 1) {
            MessageProblem problem = ProblemOf(MessageProblem::Kind::Duplicated, mailbox.name, expected[e]);
            problem.copies = copies[e];
            problem.foundSize = expected[e].digest.size;
            outcome.problems.push_back(std::move(problem));
        } else if (damaged.ExpectedMatched(e)) {
            const FoundMessage& copy = found[damaged.FoundOf(e)];
            const bool shorter = copy.cut || copy.digest.size < expected[e].digest.size;
            MessageProblem problem =
                ProblemOf(shorter ? MessageProblem::Kind::Truncated : MessageProblem::Kind::Differs,
                          mailbox.name, expected[e]);
            problem.foundSize = copy.digest.size;
            outcome.problems.push_back(std::move(problem));
        } else {
            outcome.problems.push_back(ProblemOf(MessageProblem::Kind::Missing, mailbox.name, expected[e]));
        }
    }
    return outcome;
}

Verification Verify(const ExpectedMessages& expected, DestinationReader& reader) {
    const std::vector<std::vector<FoundMessage>> found = reader.Read(expected.MailboxNames());
    Verification verification;
    const std::vector<ExpectedMessages::Mailbox>& mailboxes = expected.Mailboxes();
    for (std::size_t m = 0; m < mailboxes.size(); ++m) {
        static const std::vector<FoundMessage> kNothing;
        verification.mailboxes.push_back(
            CompareMailbox(mailboxes[m], m < found.size() ? found[m] : kNothing));
    }
    return verification;
}

}  // namespace qb
