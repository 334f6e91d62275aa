// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/AppendCommand.h"

#include <charconv>

#include "common/AsciiCase.h"

namespace qb::imap {
namespace {

// Builds the IMAP commands that append messages and search for one by size, and reads the UIDs
// that a server reports for an append. ParseAppendUid eats its text from the front with
// TakeNumber, which removes the digits it has read and refuses zero, a sign or a number beyond 32
// bits.
bool TakeNumber(std::string_view& text, std::uint32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value == 0) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

}  // namespace

Command AppendCommand(std::string_view folder, const std::vector<AppendedMessage>& messages) {
    Command command("APPEND ");
    command.String(folder);
    // All the messages go into one command, each with its own flags, optional date and literal.
    for (const AppendedMessage& message : messages) {
        command.Text(" (\\Seen)");
        if (message.internalDate) command.Text(" " + *message.internalDate);
        command.Text(" ").Literal(message.bytes, message.owner);
    }
    return command;
}

std::optional<AppendUids> ParseAppendUid(std::string_view code, std::size_t count) {
    constexpr std::string_view kName = "APPENDUID ";
    if (code.size() < kName.size() || UpperAscii(code.substr(0, kName.size())) != kName) return std::nullopt;
    code.remove_prefix(kName.size());
    AppendUids result;
    if (!TakeNumber(code, result.uidValidity) || code.empty() || code.front() != ' ') return std::nullopt;
    code.remove_prefix(1);
    // A set of UIDs: "7", "7:9" or "7,9:11", in the order of the messages.
    for (;;) {
        std::uint32_t first = 0;
        if (!TakeNumber(code, first)) return std::nullopt;
        std::uint32_t last = first;
        if (!code.empty() && code.front() == ':') {
            code.remove_prefix(1);
            // Refusing a backward range such as 9:7 keeps the subtraction below from wrapping.
            if (!TakeNumber(code, last) || last < first) return std::nullopt;
        }
        // Checked before the loop, so that a huge range cannot fill memory: with count 3, "7,9:11"
        // fails because 1 + 3 > 3.
        if (last - first >= count || result.uids.size() + (last - first + 1) > count) return std::nullopt;
        // The test comes after the push, since uid <= last would hold forever when last is the
        // largest 32-bit value.
        for (std::uint32_t uid = first;; ++uid) {
            result.uids.push_back(uid);
            if (uid == last) break;
        }
        if (code.empty()) break;
        if (code.front() != ',') return std::nullopt;
        code.remove_prefix(1);
    }
    // Fewer UIDs than messages could not be matched one to one.
    if (result.uids.size() != count) return std::nullopt;
    return result;
}

// A size of 4096 asks for LARGER 4095 SMALLER 4097; without a message ID the size alone decides.
Command SearchCommand(std::uint64_t size, const std::optional<std::string>& messageId) {
    Command command("UID SEARCH");
    if (messageId && !messageId->empty()) command.Text(" HEADER Message-ID ").String(*messageId);
    // LARGER and SMALLER are strict: between them lies the one size.
    command.Text(" LARGER " + std::to_string(size == 0 ? 0 : size - 1) + " SMALLER " +
                 std::to_string(size + 1));
    return command;
}

}  // namespace qb::imap
