// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/FileDigest.h"

#include <algorithm>

#include "common/Error.h"
#include "files/FileSystem.h"

namespace qb {

// Hashes a file piece by piece through the caller's buffer, which keeps its size between calls so
// that one thread can reuse it for many files.
std::optional<ContentDigest> FileDigest(const std::string& path, FileSystem& files, std::string& buffer,
                                        std::size_t (*preamble)(std::string_view start)) {
    // Most messages fit in one read.
    constexpr std::size_t kReadSize = std::size_t{1} << 20;
    if (buffer.size() < kReadSize) buffer.resize(kReadSize);
    try {
        InputFile file = files.OpenForReading(path);
        Sha256 hash;
        bool first = true;
        // The size is taken once, at the start. An empty file skips the loop, so `preamble` is not
        // called and the digest is that of no bytes.
        for (std::int64_t left = file.Size(); left > 0; first = false) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(left, kReadSize));
            file.ReadExact(buffer.data(), count);
            std::string_view piece(buffer.data(), count);
            // `preamble` must not return more than the size of the piece, as remove_prefix
            // requires.
            if (preamble && first) piece.remove_prefix(preamble(piece));
            hash.Add(piece);
            left -= static_cast<std::int64_t>(count);
        }
        return hash.Finish();
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace qb
