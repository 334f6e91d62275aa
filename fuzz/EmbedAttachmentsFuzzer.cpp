// SPDX-License-Identifier: GPL-3.0-or-later
// EmbedAttachments over fuzzed lines and attachment bytes. The input is two
// bytes of attachment length, one byte of block size, the attachment's bytes
// and then the message text. The store's Attachments folder holds "a" (those
// bytes), "e" (empty) and the folder "d"; a file "secret" lies beside the
// folder and beside the store. The result is every line followed by CR LF,
// and a line changes exactly when it holds the marker and names "a" or "e",
// and then it is the file's base64.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "ScratchDirectory.h"
#include "common/ByteBuffer.h"
#include "common/Error.h"
#include "convert/Base64Encoder.h"
#include "convert/EmbedAttachments.h"
#include "convert/LineBreaks.h"
#include "files/FileSystem.h"
#include "files/StoreLayout.h"

namespace {

std::string ReferenceBase64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 63];
        }
    }
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

// The store directory, with the separator at its end.
const std::string& Store() {
    static const std::string store = [] {
        const std::string root = qb::fuzz::ScratchDirectory();
        std::filesystem::create_directories(root + "/store/Attachments/d");
        qb::fuzz::WriteBytes(root + "/store/Attachments/e", "", 0);
        qb::fuzz::WriteBytes(root + "/store/secret", "s", 1);
        qb::fuzz::WriteBytes(root + "/secret", "s", 1);
        return root + "/store/";
    }();
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t wanted = data[0] | (std::size_t{data[1]} << 8);
    const std::size_t block = data[2] % 64 + 1;
    const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string_view attachment = rest.substr(0, wanted);
    const std::string text(rest.substr(attachment.size()));

    // The encoder fed in blocks gives what it gives for the whole.
    const std::string encoded = ReferenceBase64(attachment);
    QB_FUZZ_CHECK(qb::Base64Encode(attachment) == encoded);
    std::string fed(qb::Base64Encoder::EncodedSize(attachment.size()), '\0');
    qb::Base64Encoder encoder(fed.data());
    for (std::size_t at = 0; at < attachment.size(); at += block) {
        const std::string_view part = attachment.substr(at, block);
        encoder.Feed(part.data(), part.size());
    }
    encoder.Finish();
    QB_FUZZ_CHECK(encoder.End() == fed.data() + fed.size());
    QB_FUZZ_CHECK(fed == encoded);

    qb::fuzz::WriteBytes(Store() + "Attachments/a", attachment.data(), attachment.size());
    qb::ByteBuffer out;
    std::vector<std::string> missing;
    try {
        qb::FileSystem files;
        missing =
            qb::EmbedAttachments(text, qb::CrLfSize(text), qb::StoreLayout(Store()), files, out).missing;
    } catch (const qb::Error& error) {
        std::fprintf(stderr, "unexpected error: %s\n", error.message().c_str());
        std::abort();
    }
    // Line after line (as SplitLines cuts them, which LineBreaksFuzzer
    // holds to its rule), each followed by CR LF.
    std::string expected;
    std::size_t missingSeen = 0;
    for (const std::string_view line : qb::SplitLines(text)) {
        const bool placeholder = line.find(qb::kPlaceholderMarker) != std::string_view::npos;
        const std::string_view name =
            line.size() > qb::kPlaceholderPrefix ? line.substr(qb::kPlaceholderPrefix) : "";
        if (placeholder && (name == "a" || name == "e")) {
            expected += name == "a" ? std::string_view(encoded) : std::string_view();
        } else {
            expected += line;
            // Every placeholder left as it stands is named, in order.
            if (placeholder) {
                QB_FUZZ_CHECK(missingSeen < missing.size() && missing[missingSeen] == name);
                ++missingSeen;
            }
        }
        expected += "\r\n";
    }
    QB_FUZZ_CHECK(missingSeen == missing.size());
    QB_FUZZ_CHECK(out.view() == expected);
    return 0;
}
