// SPDX-License-Identifier: GPL-3.0-or-later
// The IMAP response reader (ResponseReader, ParseResponse, ParseValues) on
// whatever a server might send, and modified UTF-7 on whatever a name
// might be. The first byte sets the size of the pieces the stream comes in;
// the reader must cut the same responses from it whatever the pieces, each
// response's bytes must follow the last one's in the stream, and nothing
// may throw but Error. Inputs run to 128 KiB (fuzz/imap_response.flags): past
// the limit of a response, and past the 64 KiB after which the reader drops
// from its buffer what it has returned.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "common/Error.h"
#include "imap/ImapValues.h"
#include "imap/ModifiedUtf7.h"
#include "imap/ResponseReader.h"

namespace {

constexpr std::size_t kLimit = 4096;

struct Reading {
    std::vector<std::string> raws;
    bool failed = false;
    std::size_t buffered = 0;
};

Reading Read(std::string_view stream, std::size_t piece) {
    Reading reading;
    qb::imap::ResponseReader reader(kLimit);
    try {
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.Feed(stream.substr(at, piece));
            while (std::optional<qb::imap::Response> response = reader.Next()) {
                const qb::imap::Response& r = *response;
                QB_FUZZ_CHECK(!r.raw.empty() && r.raw.back() == '\n');
                QB_FUZZ_CHECK(r.raw.size() <= kLimit + 2);
                if (r.kind == qb::imap::Response::Kind::Tagged) {
                    QB_FUZZ_CHECK(r.status == "OK" || r.status == "NO" || r.status == "BAD");
                    QB_FUZZ_CHECK(!r.tag.empty());
                }
                try {
                    qb::imap::ParseValues(r.data);
                } catch (const qb::Error&) {
                    // data that does not parse is the caller's to refuse
                }
                reading.raws.push_back(r.raw);
            }
        }
        reading.buffered = reader.Buffered();
    } catch (const qb::Error&) {
        reading.failed = true;
    }
    return reading;
}

void CheckNames(const std::string& text) {
    if (const std::optional<std::string> encoded = qb::imap::EncodeMailboxName(text)) {
        QB_FUZZ_CHECK(qb::imap::DecodeMailboxName(*encoded) == text);
    }
    if (const std::optional<std::string> decoded = qb::imap::DecodeMailboxName(text)) {
        const std::optional<std::string> again = qb::imap::EncodeMailboxName(*decoded);
        QB_FUZZ_CHECK(again.has_value());
        QB_FUZZ_CHECK(qb::imap::DecodeMailboxName(*again) == decoded);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 16;
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

    const Reading whole = Read(stream, stream.size() + 1);
    const Reading pieces = Read(stream, piece);
    // Cut in pieces, the stream gives the responses it gives whole, and
    // fails where it fails whole (a piece may reveal a fault a little
    // sooner, never later, and never another).
    QB_FUZZ_CHECK(pieces.failed == whole.failed);
    if (!whole.failed) QB_FUZZ_CHECK(pieces.raws == whole.raws);
    QB_FUZZ_CHECK(pieces.raws.size() <= whole.raws.size());
    std::string joined;
    for (std::size_t k = 0; k < pieces.raws.size(); ++k) {
        QB_FUZZ_CHECK(pieces.raws[k] == whole.raws[k]);
        joined += whole.raws[k];
    }
    for (std::size_t k = pieces.raws.size(); k < whole.raws.size(); ++k) joined += whole.raws[k];
    QB_FUZZ_CHECK(stream.compare(0, joined.size(), joined) == 0);
    if (!whole.failed) QB_FUZZ_CHECK(joined.size() + whole.buffered == stream.size());

    CheckNames(stream.substr(0, 200));
    return 0;
}
