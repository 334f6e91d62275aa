#include <gtest/gtest.h>

#include <string>

#include "convert/Base64Encoder.h"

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
            std::string out;
            Base64Encoder encoder(out);
            for (std::size_t at = 0; at < size; at += block) {
                encoder.Feed(bytes.data() + at, std::min(block, size - at));
            }
            encoder.Finish();
            ASSERT_EQ(out, whole) << "size " << size << " block " << block;
        }
    }
}

}  // namespace
}  // namespace qb
