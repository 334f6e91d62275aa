// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SummaryTable.h"

#include <algorithm>
#include <string>

namespace qb {
namespace {

// The characters a terminal shows for UTF-8 bytes: all but the continuation
// bytes.
std::size_t Width(const std::string& text) {
    // The two top bits tell a continuation byte: "é" is 0xC3 0xA9, and 0xA9 & 0xC0 is 0x80, so
    // only the first byte counts and the width is 1.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PaddedRight(const std::string& text, std::size_t width) {
    return text + std::string(width > Width(text) ? width - Width(text) : 0, ' ');
}

// Measures bytes where PaddedRight measures characters. The two agree for ASCII, which the
// headings and numbers of this file's tables are; a column of other text would come out too narrow
// here.
std::string PaddedLeft(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A table of a first column of names and columns of numbers.
class Table {
public:
    explicit Table(std::vector<std::string> heads) : heads_(std::move(heads)) {}

    void Row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

    // Goes over the rows twice, since no line can be padded before the widest cell of each column
    // is known. A heading "Written" (7) over the number 12345678 gives a column of 8.
    void Print(std::ostream& out, const std::string& indent) const {
        std::vector<std::size_t> widths;
        for (const std::string& head : heads_) widths.push_back(Width(head));
        for (const auto& row : rows_) {
            for (std::size_t k = 0; k < row.size() && k < widths.size(); ++k)
                widths[k] = std::max(widths[k], Width(row[k]));
        }
        PrintRow(out, indent, heads_, widths);
        for (const auto& row : rows_) PrintRow(out, indent, row, widths);
    }

private:
    // Reads cells[0] and widths[k] unchecked: a row needs at least one cell and no more cells than
    // there are headings.
    static void PrintRow(std::ostream& out, const std::string& indent, const std::vector<std::string>& cells,
                         const std::vector<std::size_t>& widths) {
        std::string line = indent + PaddedRight(cells[0], widths[0]);
        for (std::size_t k = 1; k < cells.size(); ++k) line += "  " + PaddedLeft(cells[k], widths[k]);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << '\n';
    }

    std::vector<std::string> heads_;
    std::vector<std::vector<std::string>> rows_;
};

std::string Number(std::int64_t value) { return std::to_string(value); }

void PrintRowsBeyond(std::ostream& out, const RunAccount& account) {
    if (account.RowsWithoutMailbox() > 0) {
        out << "  " << account.RowsWithoutMailbox()
            << " rows of the store name no mailbox and hold no message\n";
    }
    if (account.RowsNotReached() > 0) out << "  " << account.RowsNotReached() << " rows were not reached\n";
}

}  // namespace

void PrintSummaryTable(std::ostream& out, const std::vector<StoreRun>& runs) {
    for (const StoreRun& run : runs) {
        const RunAccount& account = run.account;
        // A store with no mailboxes and no rows left over gets no block, not even its folder's
        // name.
        if (account.Mailboxes().empty() && account.RowsWithoutMailbox() == 0 && account.RowsNotReached() == 0)
            continue;
        if (runs.size() > 1) out << run.storeDirectory << ":\n";
        Table table({"Mailbox", "In store", "Written", "Unreadable", "Missing attachments"});
        for (const RunAccount::Mailbox& mailbox : account.Mailboxes()) {
            // Messages that were refused count as unreadable here, so 2 unreadable and 1 refused
            // show as 3.
            table.Row({mailbox.name + (mailbox.skipped.empty() ? "" : " (skipped)"), Number(mailbox.rows),
                       Number(mailbox.written),
                       Number(static_cast<std::int64_t>(mailbox.unreadable.size() + mailbox.refused.size())),
                       Number(static_cast<std::int64_t>(mailbox.missingAttachments.size()))});
        }
        table.Print(out, "  ");
        PrintRowsBeyond(out, account);
    }
}

// Names the store's folder even when there is just one store or nothing to list, unlike
// PrintSummaryTable.
void PrintListing(std::ostream& out, const StoreRun& run) {
    const RunAccount& account = run.account;
    out << run.storeDirectory << ":\n";
    Table table({"Mailbox", "Messages", "Bytes", "With attachments", "Missing attachments"});
    for (const RunAccount::Mailbox& mailbox : account.Mailboxes()) {
        table.Row({mailbox.name + (mailbox.skipped.empty() ? "" : " (cannot be read)"), Number(mailbox.rows),
                   Number(mailbox.bytes), Number(mailbox.withAttachments),
                   Number(static_cast<std::int64_t>(mailbox.missingAttachments.size()))});
    }
    table.Print(out, "  ");
    PrintRowsBeyond(out, account);
}

}  // namespace qb
