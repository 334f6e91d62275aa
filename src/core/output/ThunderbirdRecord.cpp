// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ThunderbirdRecord.h"

#include <algorithm>

#include "common/Error.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"

namespace qb {
namespace {

// Turns a record into lines of text and back. Write puts out the first line, the source and one
// "wrote" line for each entry; Read takes them in the same order and rebuilds the entries through
// Set. Names pass through Escaped on the way out and Unescaped on the way in, so that a line end
// inside a name cannot break the line structure.
constexpr std::string_view kFirstLine = "quillbridge-conversion 1";
constexpr std::string_view kSource = "source ";
constexpr std::string_view kWrote = "wrote ";

std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        // The backslash itself must be doubled, or a name holding a real "\n" in two characters
        // would come back as a line end.
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string Unescaped(std::string_view text) {
    std::string plain;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (text[k] != '\\' || k + 1 == text.size()) {
            plain += text[k];
            continue;
        }
        const char next = text[++k];
        plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return plain;
}

std::optional<std::int64_t> Bytes(std::string_view text) {
    // At most 18 digits always fit in 64 bits, so std::stoll below cannot throw for overflow. Text
    // that is no such number means "size not known", not an error.
    if (text == "-" || text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
        text.size() > 18) {
        return std::nullopt;
    }
    return std::stoll(std::string(text));
}

}  // namespace

std::optional<ThunderbirdRecord> ThunderbirdRecord::Read(const std::string& directory, FileSystem& files) {
    const std::string path = WithTrailingSeparator(directory) + kFileName;
    if (!files.FileExists(path)) return std::nullopt;
    std::string_view text;
    // Must outlive `text` and the lines cut from it, which are views into these bytes.
    const std::string bytes = ReadWholeFile(path);
    text = bytes;
    // Hands out the next line without its "\n" and moves `text` past it; a last line without a
    // line end is handed out too.
    const auto nextLine = [&text] {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        return line;
    };
    const std::string_view first = nextLine();
    const std::string_view source = nextLine();
    if (first != kFirstLine || source.substr(0, kSource.size()) != kSource) {
        throw Error("The file \"" + path + "\" is no record of a conversion");
    }
    ThunderbirdRecord record(Unescaped(source.substr(kSource.size())));
    while (!text.empty()) {
        const std::string_view line = nextLine();
        // Lines of another kind are passed over rather than refused.
        if (line.substr(0, kWrote.size()) != kWrote) continue;
        const std::string_view rest = line.substr(kWrote.size());
        // Splits at the first blank, since names may hold blanks: "wrote 120 Inbox 2" gives 120
        // bytes and the path "Inbox 2".
        const std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos) continue;
        // Set keeps one entry for a path, so of two lines for the same path the later size stands.
        record.Set(Unescaped(rest.substr(blank + 1)), Bytes(rest.substr(0, blank)));
    }
    return record;
}

std::string ThunderbirdRecord::SourceOf(const std::string& path) {
    std::optional<std::string> resolved = ResolvedPath(path);
    return resolved ? *resolved : path;
}

const ThunderbirdRecord::Entry* ThunderbirdRecord::Find(std::string_view path) const {
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
    // Points into entries_: a later Set or Remove can leave it dangling.
    return found == entries_.end() ? nullptr : &*found;
}

void ThunderbirdRecord::Set(const std::string& path, std::optional<std::int64_t> bytes) {
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
    if (found != entries_.end()) {
        found->bytes = bytes;
    } else {
        entries_.push_back({path, bytes});
    }
}

void ThunderbirdRecord::Remove(std::string_view path) {
    std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
}

void ThunderbirdRecord::Write(const std::string& directory, FileSystem& files) const {
    std::string text = std::string(kFirstLine) + "\n" + std::string(kSource) + Escaped(source_) + "\n";
    for (const Entry& entry : entries_) {
        text.append(kWrote)
            .append(entry.bytes ? std::to_string(*entry.bytes) : "-")
            .append(" ")
            .append(Escaped(entry.path)) += '\n';
    }
    const std::string path = WithTrailingSeparator(directory) + kFileName;
    files.WriteWhole(path + ".tmp", path, text);
}

}  // namespace qb
