// SPDX-License-Identifier: GPL-3.0-or-later
// quillbridge-baseline: the yardstick of the conversion's speed. It reads the
// rows of the headers query from the store database, reads each message's
// bytes with one read and writes them into their own file with one write,
// transforming nothing. What it costs is what moving the bytes costs; it is
// not a converter (no line ends, no attachments, no reports).
//
//   quillbridge-baseline [--jobs N] STORE_DIR OUTPUT_DIR
//
// With --jobs N above 1, reading stays on the main thread, in the order of
// the headers query, and N threads create and write the files, as the
// console tool's writer spreads its writes (ParallelFileWriter.h).
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ParallelFileWriter.h"

namespace {

struct Statement {
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &handle, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* handle = nullptr;
};

struct Database {
    explicit Database(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const std::string message = handle ? sqlite3_errmsg(handle) : "cannot open";
            sqlite3_close(handle);
            throw std::runtime_error(path + ": " + message);
        }
    }
    ~Database() { sqlite3_close(handle); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    sqlite3* handle = nullptr;
};

struct Descriptor {
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

std::string Column(sqlite3_stmt* statement, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)))
                : std::string();
}

int ColumnIndex(sqlite3_stmt* statement, const std::string& name) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (name == sqlite3_column_name(statement, i)) return i;
    }
    throw std::runtime_error("no column " + name);
}

std::string MailboxName(sqlite3_stmt* lookup, const std::string& containerId) {
    sqlite3_reset(lookup);
    sqlite3_bind_text(lookup, 1, containerId.data(), static_cast<int>(containerId.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(lookup) != SQLITE_ROW) return {};
    return Column(lookup, ColumnIndex(lookup, "FileName"));
}

// Where one message is and where its copy goes.
struct MessageCopy {
    int mailboxFile;
    std::int64_t position;
    std::size_t size;
    std::string path;
};

// Calls `copy` for every row of the headers query whose mailbox is known,
// in the query's order, after making the mailbox's output folder.
std::int64_t ForEachMessage(const std::string& store, const std::string& output,
                            const std::function<void(const MessageCopy&)>& copy) {
    Database db(store + "/Containers.db");
    Statement headers(db.handle, "select * from Headers order by ContainerID,MsgPos");
    Statement containers(db.handle, "select * from Containers where ContainerID = ?");
    const int idColumn = ColumnIndex(headers.handle, "ContainerID");
    const int posColumn = ColumnIndex(headers.handle, "MsgPos");
    const int sizeColumn = ColumnIndex(headers.handle, "LightMsgSize");

    std::string containerId = "\x01";  // no container has this ID
    std::string mailbox;
    std::string openMailbox;
    std::unique_ptr<Descriptor> mailboxFile;
    std::int64_t number = 0;
    std::int64_t copied = 0;

    while (sqlite3_step(headers.handle) == SQLITE_ROW) {
        const std::string id = Column(headers.handle, idColumn);
        if (id != containerId) {
            containerId = id;
            mailbox = MailboxName(containers.handle, id);
        }
        if (mailbox.empty()) continue;
        if (mailbox != openMailbox) {
            openMailbox = mailbox;
            number = 0;
            mailboxFile =
                std::make_unique<Descriptor>(::open((store + "/" + mailbox + ".imm").c_str(), O_RDONLY));
            if (mailboxFile->fd < 0) throw std::runtime_error("cannot open mailbox " + mailbox);
            ::mkdir((output + "/" + mailbox).c_str(), 0777);
        }
        const auto size = static_cast<std::size_t>(sqlite3_column_int64(headers.handle, sizeColumn));
        copy({mailboxFile->fd, sqlite3_column_int64(headers.handle, posColumn), size,
              output + "/" + mailbox + "/" + std::to_string(++number) + ".eml"});
        copied += static_cast<std::int64_t>(size);
    }
    return copied;
}

void ReadExact(const MessageCopy& message, char* buffer) {
    if (::pread(message.mailboxFile, buffer, message.size, message.position) !=
        static_cast<ssize_t>(message.size)) {
        throw std::runtime_error("short read for " + message.path);
    }
}

// Each message read into one buffer and written before the next is read.
std::int64_t CopyOnOneThread(const std::string& store, const std::string& output) {
    std::vector<char> buffer;
    return ForEachMessage(store, output, [&](const MessageCopy& message) {
        if (buffer.size() < message.size) buffer.resize(message.size);
        ReadExact(message, buffer.data());
        Descriptor out(::open(message.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
        if (out.fd < 0) throw std::runtime_error("cannot create " + message.path);
        if (::write(out.fd, buffer.data(), message.size) != static_cast<ssize_t>(message.size)) {
            throw std::runtime_error("short write to " + message.path);
        }
    });
}

// Each message read into a buffer of its own, which a worker writes.
std::int64_t CopyOnThreads(const std::string& store, const std::string& output, int jobs) {
    qb::bench::ParallelFileWriter writer(jobs);
    const std::int64_t copied = ForEachMessage(store, output, [&](const MessageCopy& message) {
        auto bytes = std::make_unique_for_overwrite<char[]>(message.size);
        ReadExact(message, bytes.get());
        writer.Write(message.path, std::move(bytes), message.size);
    });
    writer.Finish();
    return copied;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    int jobs = 1;
    if (arguments.size() == 4 && arguments[0] == "--jobs") {
        jobs = std::atoi(arguments[1].c_str());
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.size() != 2 || jobs < 1) {
        std::fprintf(stderr, "usage: quillbridge-baseline [--jobs N] STORE_DIR OUTPUT_DIR\n");
        return 2;
    }
    try {
        const std::int64_t copied = jobs == 1 ? CopyOnOneThread(arguments[0], arguments[1])
                                              : CopyOnThreads(arguments[0], arguments[1], jobs);
        std::fprintf(stderr, "copied %lld bytes\n", static_cast<long long>(copied));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillbridge-baseline: %s\n", error.what());
        return 1;
    }
}
