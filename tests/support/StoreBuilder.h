// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qb::test {

// Runs SQL on the database at `path` (created when missing); throws on error.
void ExecSql(const std::string& path, const std::string& sql);

// Builds a store directory in code:
//   StoreBuilder(dir).Version("5.0").Container("{A}", "Inbox")
//       .Message("{A}", "Hello", "Subject: Hello\r\n\r\nHi\r\n").Build();
// Messages of a container are appended to its mailbox file in the order they
// are given; their header rows record where they landed.
class StoreBuilder {
public:
    explicit StoreBuilder(std::string directory);

    // Declared types of the tables' columns, for the tests of column kinds.
    StoreBuilder& HeadersSchema(std::string columns);
    StoreBuilder& ContainersSchema(std::string columns);

    StoreBuilder& Version(std::string version);
    StoreBuilder& NoVersion();
    StoreBuilder& Container(std::string id, std::string fileName);
    // Appends `bytes` to the mailbox file of `fileName` and adds its row.
    StoreBuilder& Message(std::string containerId, std::string subject, std::string bytes);
    // A row only, pointing wherever the test wants.
    StoreBuilder& Row(std::string containerId, std::int64_t msgPos, std::int64_t size, std::string subject);
    // Bytes put into a mailbox file without a row.
    StoreBuilder& MailboxBytes(std::string fileName, std::string bytes);
    StoreBuilder& Attachment(std::string name, std::string bytes);

    // Writes Containers.db, the mailbox files and the attachments.
    void Build() const;

    const std::string& directory() const { return directory_; }
    std::string DatabasePath() const { return directory_ + "/Containers.db"; }

private:
    struct Row_ {
        std::string containerId;
        std::int64_t msgPos;
        std::int64_t size;
        std::string subject;
    };
    std::string directory_;
    std::string headersSchema_;
    std::string containersSchema_;
    std::optional<std::string> version_ = std::string("5.0");
    std::vector<std::pair<std::string, std::string>> containers_;
    std::vector<Row_> rows_;
    std::map<std::string, std::string> mailboxes_;
    std::map<std::string, std::string> attachments_;
};

}  // namespace qb::test
