// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "convert/Base64Encoder.h"
#include "convert/Base64Triples.h"

namespace qb {
namespace {

TEST(Base64EncoderTest, Rfc4648TestVectors) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("foob"), "Zm9vYg==");
    EXPECT_EQ(Base64Encode("fooba"), "Zm9vYmE=");
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
}

TEST(Base64EncoderTest, EveryByteValueAndBothTailCharacters) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    const std::string encoded = Base64Encode(bytes + bytes.substr(0, 2));
    EXPECT_EQ(encoded.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(encoded.substr(320), "8PHy8/T19vf4+fr7/P3+/wAB");
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

// Fed in blocks of any size, around the program's 131072-byte blocks, the
// text is the same as in one piece.
TEST(Base64EncoderTest, BlockSizesDoNotChangeTheText) {
    for (std::size_t size : {131072u - 1, 131072u, 131072u + 1, 131072u + 2, 131072u + 3, 262147u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
        const std::string whole = Base64Encode(bytes);
        ASSERT_EQ(whole.size(), Base64Encoder::EncodedSize(size));
        for (std::size_t block : {1u, 2u, 3u, 5u, 4096u, 131072u}) {
            std::string out(whole.size(), '\0');
            Base64Encoder encoder(out.data());
            for (std::size_t at = 0; at < size; at += block) {
                encoder.Feed(bytes.data() + at, std::min(block, size - at));
            }
            encoder.Finish();
            ASSERT_EQ(encoder.End(), out.data() + out.size()) << "size " << size << " block " << block;
            ASSERT_EQ(out, whole) << "size " << size << " block " << block;
        }
    }
}

// Bit by bit, as RFC 4648 describes it.
std::string ReferenceBase64(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int held = 0;
    for (unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += alphabet[(bits >> held) & 63];
        }
    }
    if (held > 0) out += alphabet[(bits << (6 - held)) & 63];
    while (out.size() % 4) out += '=';
    return out;
}

// The fast ways of the processor and the portable way give the same text,
// for every length around their steps (12 bytes read as 16, 24 read as 32).
TEST(Base64EncoderTest, FastAndPortableWaysMatchTheReference) {
    std::string bytes;
    unsigned state = 5;
    for (std::size_t size = 0; size <= 200; ++size) {
        ASSERT_EQ(Base64Encode(bytes), ReferenceBase64(bytes)) << "size " << size;
        std::string portable(size / 3 * 4, '?');
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        ASSERT_EQ(EncodeTriplesPortable(in, size, portable.data()), size / 3 * 3);
        ASSERT_EQ(portable, ReferenceBase64(bytes.substr(0, size / 3 * 3))) << "size " << size;
        state = state * 1103515245 + 12345;
        bytes += static_cast<char>(state >> 16);
    }
}

// Every way this processor has, from every length of 0 to 100 bytes and some
// longer ones, of random bytes at an aligned and an unaligned start, writes
// the characters of the portable loop and nothing past them. A way the
// processor lacks is left out; the portable one is always there.
TEST(Base64EncoderTest, EveryWayOfTheProcessorMatchesThePortableLoop) {
    std::mt19937 random(20261221);
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 100; ++size) sizes.push_back(size);
    for (int k = 0; k < 40; ++k) sizes.push_back(101 + random() % 5000);
    for (Base64Way way : {Base64Way::Avx2, Base64Way::Ssse3, Base64Way::Portable}) {
        if (!ProcessorHas(way)) continue;
        for (std::size_t size : sizes) {
            for (std::size_t start : {0u, 1u}) {
                std::string bytes(start + size, '\0');
                for (char& byte : bytes) byte = static_cast<char>(random());
                const auto* in = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
                const std::size_t length = size / 3 * 4;
                std::string portable(length, '?');
                std::string fast(length + 8, '?');
                ASSERT_EQ(EncodeTriplesPortable(in, size, portable.data()), size / 3 * 3);
                ASSERT_EQ(EncodeTriplesWith(way, in, size, fast.data()), size / 3 * 3)
                    << "way " << static_cast<int>(way) << " size " << size;
                EXPECT_EQ(fast.substr(0, length), portable)
                    << "way " << static_cast<int>(way) << " size " << size << " start " << start;
                EXPECT_EQ(fast.substr(length), std::string(8, '?'))
                    << "way " << static_cast<int>(way) << " size " << size << " wrote past its text";
            }
        }
    }
}

}  // namespace
}  // namespace qb
