/*
 * Encodes bytes as Base64, in pieces of any length, and appends the text to the caller's string.
 * Feed encodes whole triples and keeps the one or two bytes left over in carry_ for the next call.
 * Finish must come last, as it writes those bytes with their "=" padding. The text is thus the
 * same however the input was cut.
 */
#include "convert/Base64Encoder.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qb {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value, so that three bytes cost two
// lookups.
struct PairTable {
    std::array<char, 2 * 4096> pairs{};
    constexpr PairTable() {
        for (int v = 0; v < 4096; ++v) {
            // The upper and lower six bits each pick a character: v = 77 gives 1 and 13, "BN".
            pairs[static_cast<std::size_t>(2 * v)] = kAlphabet[v >> 6];
            pairs[static_cast<std::size_t>(2 * v + 1)] = kAlphabet[v & 63];
        }
    }
};
constexpr PairTable kPairs;

inline void EncodeTriple(const unsigned char* in, char* out) {
    // For "Man" v is 0x4D616E, whose halves 0x4D6 and 0x16E give "TW" and "Fu".
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    std::memcpy(out, &kPairs.pairs[2 * (v >> 12)], 2);
    std::memcpy(out + 2, &kPairs.pairs[2 * (v & 0xFFF)], 2);
}

// Encodes whole triples; returns the number of bytes used.
std::size_t EncodeTriples(const unsigned char* in, std::size_t count, char* out) {
    const std::size_t triples = count / 3;
    std::size_t t = 0;
    for (; t + 4 <= triples; t += 4) {
        EncodeTriple(in + 3 * t, out + 4 * t);
        EncodeTriple(in + 3 * t + 3, out + 4 * t + 4);
        EncodeTriple(in + 3 * t + 6, out + 4 * t + 8);
        EncodeTriple(in + 3 * t + 9, out + 4 * t + 12);
    }
    for (; t < triples; ++t) EncodeTriple(in + 3 * t, out + 4 * t);
    return triples * 3;
}

}  // namespace

void Base64Encoder::Feed(const char* data, std::size_t count) {
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    // Carried bytes precede the new ones, so their triple must be completed first.
    if (carried_ > 0) {
        while (carried_ < 2 && count > 0) {
            carry_[carried_++] = *in++;
            --count;
        }
        // Still no third byte; what came is kept in carry_.
        if (count == 0) return;
        const unsigned char triple[3] = {carry_[0], carry_[1], *in++};
        --count;
        carried_ = 0;
        const std::size_t at = out_.size();
        out_.resize(at + 4);
        EncodeTriple(triple, out_.data() + at);
    }
    const std::size_t at = out_.size();
    // Dividing first leaves out the partial triple: 8 bytes add 8 characters and 2 bytes are
    // carried.
    out_.resize(at + count / 3 * 4);
    const std::size_t used = EncodeTriples(in, count, out_.data() + at);
    for (std::size_t k = used; k < count; ++k) carry_[carried_++] = in[k];
}

void Base64Encoder::Finish() {
    if (carried_ == 0) return;
    const unsigned char b0 = carry_[0];
    // A missing second byte counts as 0: "M" gives "TQ==", "Ma" gives "TWE=".
    const unsigned char b1 = carried_ == 2 ? carry_[1] : 0;
    out_ += kAlphabet[b0 >> 2];
    out_ += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out_ += carried_ == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
    out_ += '=';
    // A second Finish then adds nothing.
    carried_ = 0;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve(Base64Encoder::EncodedSize(bytes.size()));
    Base64Encoder encoder(out);
    encoder.Feed(bytes.data(), bytes.size());
    encoder.Finish();
    return out;
}

}  // namespace qb
