// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ConversionRecord.h"

#include <algorithm>

#include "common/Error.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"

namespace qb {
namespace {

// Keeps a record, as a text file inside the output folder, of which store's conversion wrote which
// files and folders there. Text writes one line per fact, with TAB-parted escaped fields, and
// Parse reads the same form back; each "conversion" line opens an entry that the lines after it
// fill, so their order matters. Read and Write carry that text from and to disk. In memory, Of
// finds or creates a store's conversion, Add lists what it wrote, and OwnerOf tells which
// conversion a top-level name belongs to.
constexpr std::string_view kHeading = "quillbridge-conversion-record";
constexpr std::string_view kVersion = "1";

// Escaping TAB and the line ends means that a raw one in the file can only be a separator. The
// backslash is doubled so that a name holding a real backslash followed by "t" comes back as those
// two characters and not as a TAB.
std::string Escaped(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string Unescaped(std::string_view value) {
    std::string plain;
    plain.reserve(value.size());
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] != '\\') {
            plain += value[at];
            continue;
        }
        // Steps from the backslash to the character it escapes; the loop's own ++at then moves
        // past the pair.
        if (++at == value.size()) throw Error("a \"\\\" ends a value");
        switch (value[at]) {
            case '\\':
                plain += '\\';
                break;
            case 't':
                plain += '\t';
                break;
            case 'r':
                plain += '\r';
                break;
            case 'n':
                plain += '\n';
                break;
            default:
                throw Error("an unknown escape \"\\" + std::string(1, value[at]) + "\"");
        }
    }
    return plain;
}

// A line's fields, parted by TABs, each unescaped.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    for (;;) {
        // Splitting comes before unescaping, so an escaped TAB inside a value does not part it.
        // Empty fields are kept, and even an empty line gives one field, which is why Parse may
        // read fields[0] unchecked.
        const std::size_t tab = line.find('\t');
        fields.push_back(Unescaped(line.substr(0, tab)));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

std::string Line(std::initializer_list<std::string_view> fields) {
    std::string line;
    for (const std::string_view field : fields) {
        // An empty line stands for "no field yet", so the first field must not be empty. Later
        // ones may be: "store" with an empty path still gets its TAB.
        if (!line.empty()) line += '\t';
        line += Escaped(field);
    }
    return line + '\n';
}

// Compares against StateName, so the words read are the very words that Text writes.
Conversion::State StateNamed(const std::string& name) {
    for (const auto state : {Conversion::State::Writing, Conversion::State::Complete,
                             Conversion::State::Stopped, Conversion::State::Failed}) {
        if (name == StateName(state)) return state;
    }
    throw Error("an unknown state \"" + name + "\"");
}

// "Mail/Inbox" gives "Mail"; a path without "/" is returned whole.
std::string_view FirstLevel(std::string_view path) { return path.substr(0, path.find('/')); }

// Takes digits only, so a sign or a blank is refused. The limit of 18 digits keeps the largest
// value, 999999999999999999, below the 64-bit maximum of 19 digits, so stoll cannot overflow.
std::int64_t Bytes(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        throw Error("a size \"" + text + "\" that is no number of bytes");
    }
    return std::stoll(text);
}

}  // namespace

const char* StateName(Conversion::State state) {
    switch (state) {
        case Conversion::State::Writing:
            return "writing";
        case Conversion::State::Complete:
            return "complete";
        case Conversion::State::Stopped:
            return "stopped";
        case Conversion::State::Failed:
            return "failed";
    }
    return "writing";
}

// The pointer leads into the written vector and holds only until that vector changes.
const WrittenEntry* Conversion::EntryAt(std::string_view path) const noexcept {
    const auto found = std::find_if(written.begin(), written.end(),
                                    [&](const WrittenEntry& entry) { return entry.path == path; });
    return found == written.end() ? nullptr : &*found;
}

std::string ConversionRecord::PathIn(const std::string& folder) {
    return WithTrailingSeparator(folder) + kFileName;
}

std::optional<ConversionRecord> ConversionRecord::Read(const std::string& folder, FileSystem& files) {
    const std::string path = PathIn(folder);
    if (!files.FileExists(path)) return std::nullopt;
    std::string text;
    try {
        InputFile file = files.OpenForReading(path);
        text.resize(static_cast<std::size_t>(file.Size()));
        if (!text.empty()) file.ReadExact(text.data(), text.size());
        // Parsing happens inside the try, so that a malformed line is reported with the record's
        // path just as a failed read is. An empty file also gets here and is refused by Parse.
        return Parse(text);
    } catch (const Error& error) {
        throw Error("The record of what Quillbridge wrote into this folder, \"" + path +
                    "\", cannot be read: " + error.message());
    }
}

void ConversionRecord::Write(const std::string& folder, FileSystem& files) const {
    const std::string path = PathIn(folder);
    const std::string temporary = path + ".writing";
    // The whole text is built before any file is touched.
    const std::string text = Text();
    files.WriteWhole(temporary, path, [&](OutputFile& file) {
        file.WriteAll(text);
        // Before the rename: the file arrives hidden, and Windows replaces a
        // hidden file only by another.
        files.Hide(temporary);
    });
}

std::string ConversionRecord::Text() const {
    std::string text = Line({kHeading, kVersion});
    for (const Conversion& conversion : conversions) {
        text += Line({"conversion"});
        text += Line({"store", conversion.store.path});
        text += Line({"fingerprint", conversion.store.fingerprint});
        text += Line({"format", conversion.format});
        text += Line({"state", StateName(conversion.state)});
        for (const WrittenEntry& entry : conversion.written) {
            const char* kind = entry.kind == WrittenEntry::Kind::File ? "file" : "folder";
            // The size is left out when unknown instead of written as 0; Parse tells the two apart
            // by whether a fifth field is there.
            if (entry.bytes) {
                text += Line({"written", kind, entry.path, entry.mailbox, std::to_string(*entry.bytes)});
            } else {
                text += Line({"written", kind, entry.path, entry.mailbox});
            }
        }
    }
    return text;
}

ConversionRecord ConversionRecord::Parse(std::string_view text) {
    ConversionRecord record;
    bool headed = false;
    int lineNumber = 0;
    try {
        while (!text.empty()) {
            // Counted before the line is examined, so the catch below names the line at fault,
            // starting from 1.
            ++lineNumber;
            const std::size_t end = text.find('\n');
            // Line ends everything it makes with a newline, so a missing last one means the text
            // was cut short, perhaps in the middle of a value.
            if (end == std::string_view::npos) throw Error("its last line does not end");
            const std::vector<std::string> fields = Fields(text.substr(0, end));
            text.remove_prefix(end + 1);
            const std::string& name = fields[0];
            if (!headed) {
                if (name != kHeading || fields.size() < 2) throw Error("it does not begin as a record does");
                if (fields[1] != kVersion) throw Error("it is of version " + fields[1] + ", not 1");
                headed = true;
                continue;
            }
            if (name == "conversion") {
                record.conversions.emplace_back();
                continue;
            }
            const bool known = name == "store" || name == "fingerprint" || name == "format" ||
                               name == "state" || name == "written";
            // Lines with an unknown name are skipped, even ahead of the first conversion, though
            // their escapes have already been checked by Fields.
            if (!known) continue;
            if (record.conversions.empty()) throw Error("\"" + name + "\" comes before any conversion");
            Conversion& conversion = record.conversions.back();
            // A line without a value reads as an empty one. That is accepted for the store,
            // fingerprint and format, but StateNamed refuses it for the state.
            const std::string value = fields.size() > 1 ? fields[1] : std::string();
            if (name == "store") {
                conversion.store.path = value;
            } else if (name == "fingerprint") {
                conversion.store.fingerprint = value;
            } else if (name == "format") {
                conversion.format = value;
            } else if (name == "state") {
                conversion.state = StateNamed(value);
            } else {
                // The mailbox field must be present but may be empty, whereas an empty path is
                // refused.
                if (fields.size() < 4 || (value != "file" && value != "folder") || fields[2].empty()) {
                    throw Error("a \"written\" line lacks its kind, path or mailbox");
                }
                WrittenEntry& entry = conversion.written.emplace_back();
                entry.kind = value == "file" ? WrittenEntry::Kind::File : WrittenEntry::Kind::Folder;
                entry.path = fields[2];
                entry.mailbox = fields[3];
                if (fields.size() > 4) entry.bytes = Bytes(fields[4]);
            }
        }
    } catch (const Error& error) {
        throw Error("line " + std::to_string(lineNumber) + ": " + error.message());
    }
    // Reached without a heading only when the text had no lines at all, hence no line number in
    // the message.
    if (!headed) throw Error("it is empty");
    return record;
}

// The result points into conversions, so adding another conversion may leave it dangling.
Conversion* ConversionRecord::Find(const StoreIdentity& store) {
    const auto found =
        std::find_if(conversions.begin(), conversions.end(),
                     [&](const Conversion& conversion) { return conversion.store.SameStoreAs(store); });
    return found == conversions.end() ? nullptr : &*found;
}

const Conversion* ConversionRecord::Find(const StoreIdentity& store) const {
    // Casting const away is harmless here, as the other Find changes nothing and the result is
    // const again.
    return const_cast<ConversionRecord*>(this)->Find(store);
}

Conversion& ConversionRecord::Of(const StoreIdentity& store) {
    if (Conversion* found = Find(store)) {
        // A conversion already known keeps its fingerprint, state and written entries; only the
        // path is brought up to date with the store as now given.
        found->store.path = store.path;
        return *found;
    }
    Conversion& added = conversions.emplace_back();
    added.store = store;
    return added;
}

const Conversion* ConversionRecord::OwnerOf(std::string_view name) const {
    for (const Conversion& conversion : conversions) {
        for (const WrittenEntry& entry : conversion.written) {
            // Only the first path component is compared, so an entry "Mail/Inbox" makes its
            // conversion the owner of "Mail". If several conversions wrote below the same name,
            // the earliest in the record is returned.
            if (FirstLevel(entry.path) == name) return &conversion;
        }
    }
    return nullptr;
}

// Keeps each path listed under one conversion at most: whoever wrote it last takes it over from
// the others. The conversion must be an element of this record, such as Of returns, because it is
// told apart by address; a copy would have the record's own entry erased.
void ConversionRecord::Add(Conversion& conversion, const WrittenEntry& entry) {
    for (Conversion& other : conversions) {
        if (&other == &conversion) continue;
        std::erase_if(other.written, [&](const WrittenEntry& listed) { return listed.path == entry.path; });
    }
    // A path this conversion already lists is not added twice; the earlier entry stays with its
    // kind, mailbox and size.
    if (!conversion.EntryAt(entry.path)) conversion.written.push_back(entry);
}

}  // namespace qb
