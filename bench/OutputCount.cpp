// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputCount.h"

#include <filesystem>
#include <iterator>

namespace fs = std::filesystem;

namespace qb::bench {
namespace {

// The depth is the number of path components below the output directory: "Inbox/7.eml" has 2 and
// "Inbox/cur/7" has 3.
bool WhereLayoutPuts(const fs::path& relative, OutputLayout layout) {
    const auto depth = std::distance(relative.begin(), relative.end());
    switch (layout) {
        case OutputLayout::EmlTree:
            return depth == 2 && relative.extension() == ".eml";
        case OutputLayout::Mbox:
            return depth == 1 && relative.extension() == ".mbox";
        case OutputLayout::Maildir:
        case OutputLayout::ThunderbirdMaildir:
            // Only the folder directly above the file is compared, so a file in "Inbox/tmp" has
            // the right depth but is a stray.
            return depth == 3 && relative.parent_path().filename() == "cur";
        case OutputLayout::ThunderbirdMbox:
            return depth == 1;
    }
    return false;
}

}  // namespace

OutputCount CountOutput(const std::string& directory, OutputLayout layout) {
    OutputCount count;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        const bool thunderbird =
            layout == OutputLayout::ThunderbirdMbox || layout == OutputLayout::ThunderbirdMaildir;
        // Skipped before any counter changes, so hidden files add nothing to the bytes either.
        if (thunderbird && entry.path().filename().string().front() == '.') continue;
        // The entries' paths begin with `directory` as it was given, so the relative path comes
        // from the text alone, without resolving links.
        ++(WhereLayoutPuts(entry.path().lexically_relative(directory), layout) ? count.files : count.strays);
        count.bytes += static_cast<std::int64_t>(entry.file_size());
    }
    return count;
}

}  // namespace qb::bench
