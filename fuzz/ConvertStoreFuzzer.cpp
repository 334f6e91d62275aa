// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run over a store whose Containers.db bytes and Inbox.imm bytes come
// from the fuzzer: one byte that chooses the output (its value modulo 3 the
// format: eml, mbox, Maildir; its value divided by 3, when odd, four worker
// threads in place of one), four bytes of database length (little-endian),
// the database, then the mailbox file. The store also has Attachments/a.txt,
// and a copy of the mailbox file lies beside the store. One job in eml is the
// window's run.
// Whatever the bytes, the run ends with a report or a qb::Error, holds no
// file open afterwards, writes nothing but what its format writes inside the
// output directory, and counts every message it wrote. With four threads it
// reports, fails and writes exactly what it does with one, unless SQLite
// found the database corrupt in either run: some of its checks of a corrupt
// page depend on where its buffers lie in memory (one in accessPayload of
// 3.40.1), so under AddressSanitizer two reads of one corrupt file may stop
// at different rows.
#ifdef _WIN32
#include <windows.h>
#endif

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "ScratchDirectory.h"
#include "common/Error.h"
#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "output/FileConversion.h"
#include "output/MaildirFormat.h"

namespace {

namespace fs = std::filesystem;

constexpr int kManyJobs = 4;

// The corruptions SQLite has found, as its error log tells them.
std::atomic<int> sqliteCorruptions{0};

void StartCountingCorruptions() {
    static const int configured = sqlite3_config(
        SQLITE_CONFIG_LOG,
        +[](void*, int code, const char*) {
            if ((code & 0xff) == SQLITE_CORRUPT) ++sqliteCorruptions;
        },
        nullptr);
    QB_FUZZ_CHECK(configured == SQLITE_OK);  // before SQLite's first use
}

// Records every call as text, checking the order the calls promise.
class CheckingView : public qb::RunView {
public:
    int done = 0;
    bool ended = false;  // by the error notice
    std::vector<std::string> calls;

    void ShowVersion(const std::string& text) override { Call("version " + text); }
    void ShowProgress(std::int32_t doneNow, std::int32_t total, const std::string& counter) override {
        Call("progress " + counter);
        QB_FUZZ_CHECK(doneNow >= done && doneNow <= total);
        QB_FUZZ_CHECK(counter == std::to_string(doneNow) + "/" + std::to_string(total));
        done = doneNow;
    }
    void ShowMailbox(const std::string& name) override { Call("mailbox " + name); }
    void ShowSubject(const std::string& text) override { Call("subject " + text); }
    void AddErrorLine(const std::string& text) override {
        Call("error line " + text);
        QB_FUZZ_CHECK(!text.empty());
    }
    void ShowErrorNotice(const std::string& text) override {
        Call("error notice " + text);
        QB_FUZZ_CHECK(text.starts_with("Error reading input File : "));
        ended = true;
    }
    void ShowNotice(const std::string&) override { QB_FUZZ_CHECK(false); }  // nobody presses Stop
    void PumpEvents() override { Call("pump"); }

private:
    void Call(std::string text) {
        QB_FUZZ_CHECK(!ended);
        calls.push_back(std::move(text));
    }
};

int OpenDescriptors() {
#ifdef _WIN32
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    return static_cast<int>(handles);
#else
    int count = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) ++count;
    return count;
#endif
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsFolder(const fs::directory_entry& entry) { return entry.is_directory() && !entry.is_symlink(); }

// Numbered .eml files in one folder per mailbox.
int EmlMessages(const fs::path& out) {
    int count = 0;
    for (const auto& folder : fs::directory_iterator(out)) {
        QB_FUZZ_CHECK(IsFolder(folder));
        for (const auto& file : fs::directory_iterator(folder.path())) {
            const std::string name = file.path().filename().string();
            QB_FUZZ_CHECK(file.is_regular_file() && name.ends_with(".eml"));
            QB_FUZZ_CHECK(name.find_first_not_of("0123456789") == name.size() - 4);
            ++count;
        }
    }
    return count;
}

// One file per mailbox, whole messages only: each after its "From " line
// and before an empty line (a "From " at a line's start inside a message is
// quoted).
int MboxMessages(const fs::path& out) {
    int count = 0;
    for (const auto& file : fs::directory_iterator(out)) {
        QB_FUZZ_CHECK(file.is_regular_file() && file.path().filename().string().ends_with(".mbox"));
        const std::string bytes = Bytes(file.path());
        QB_FUZZ_CHECK(bytes.starts_with("From MAILER-DAEMON ") && bytes.ends_with("\n\n"));
        for (std::size_t at = 0; at != std::string::npos; at = bytes.find("\nFrom ", at + 1)) ++count;
    }
    return count;
}

// One Maildir per mailbox: nothing left in tmp/, nothing in new/, the
// messages in cur/ under their numbers.
int MaildirMessages(const fs::path& out) {
    int count = 0;
    for (const auto& folder : fs::directory_iterator(out)) {
        QB_FUZZ_CHECK(IsFolder(folder));
        for (const auto& part : fs::directory_iterator(folder.path())) {
            const std::string name = part.path().filename().string();
            QB_FUZZ_CHECK(IsFolder(part) && (name == "cur" || name == "new" || name == "tmp"));
            if (name != "cur") {
                QB_FUZZ_CHECK(fs::is_empty(part.path()));
                continue;
            }
            for (const auto& file : fs::directory_iterator(part.path())) {
                const std::string message = file.path().filename().string();
                const std::size_t digits = message.find_first_not_of("0123456789");
                QB_FUZZ_CHECK(file.is_regular_file() && digits > 0 && digits <= 9);
                QB_FUZZ_CHECK(message ==
                              qb::MaildirFormat::MessageFileName(std::stoi(message.substr(0, digits))));
                ++count;
            }
        }
    }
    return count;
}

int MessagesIn(const fs::path& out, qb::FileFormat format) {
    switch (format) {
        case qb::FileFormat::Eml:
            return EmlMessages(out);
        case qb::FileFormat::Mbox:
            return MboxMessages(out);
        case qb::FileFormat::Maildir:
            return MaildirMessages(out);
    }
    return 0;
}

// Every file and folder under `out` by its path below it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& out) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        tree[fs::relative(entry.path(), out).generic_string()] =
            entry.is_regular_file() ? Bytes(entry.path()) : "<folder>";
    }
    return tree;
}

struct Outcome {
    std::vector<std::string> calls;
    std::string error;  // empty when the run ended without one
    std::map<std::string, std::string> tree;
    bool corruptDatabase = false;  // as SQLite found it
};

// Runs the store at `root`/store into a new `root`/out and checks what every
// run promises.
Outcome Run(const fs::path& root, const qb::FileOutput& output) {
    const fs::path store = root / "store";
    const fs::path out = root / "out";
    fs::remove_all(out);
    fs::create_directories(out);

    const int descriptors = OpenDescriptors();
    const int corruptions = sqliteCorruptions;
    Outcome outcome;
    CheckingView view;
    {
        qb::StoreComponents components;
        qb::RunState state;
        try {
            if (output.format == qb::FileFormat::Eml && output.jobs == 1) {
                qb::ConvertStore(store.string(), out.string(), view, components, state,
                                 std::chrono::milliseconds(0));
            } else {
                const qb::StoreLayout layout(store.string());
                qb::FileSystem files;
                qb::RunOptions options;
                options.pause = std::chrono::milliseconds(0);
                qb::ConvertStore(layout, out.string(), view, components, state, output, files, options);
            }
        } catch (const qb::Error& error) {
            QB_FUZZ_CHECK(!error.message().empty());
            outcome.error = error.message();
        }
        QB_FUZZ_CHECK(!components.sqlIncrMDB.Connected() && !state.Running);
    }
    QB_FUZZ_CHECK(OpenDescriptors() == descriptors);

    // Nothing appears beside the two directories, nor in the store but what
    // SQLite may keep beside its database.
    for (const auto& entry : fs::directory_iterator(root)) {
        QB_FUZZ_CHECK(entry.path() == store || entry.path() == out || entry.path() == root / "Inbox.imm");
    }
    static const std::set<std::string> kStoreEntries = {"Containers.db",     "Inbox.imm",
                                                        "Attachments",       "Containers.db-journal",
                                                        "Containers.db-wal", "Containers.db-shm"};
    for (const auto& entry : fs::directory_iterator(store)) {
        QB_FUZZ_CHECK(kStoreEntries.count(entry.path().filename().string()) == 1);
    }
    // A failed write leaves a part of its .eml file (as the window always
    // did); mbox and Maildir leave nothing of it.
    const bool partial = !outcome.error.empty() && output.format == qb::FileFormat::Eml;
    QB_FUZZ_CHECK(MessagesIn(out, output.format) <= view.done + (partial ? 1 : 0));

    outcome.calls = std::move(view.calls);
    outcome.tree = Tree(out);
    outcome.corruptDatabase = sqliteCorruptions != corruptions;
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    static constexpr qb::FileFormat kFormats[] = {qb::FileFormat::Eml, qb::FileFormat::Mbox,
                                                  qb::FileFormat::Maildir};
    const qb::FileFormat format = kFormats[data[0] % 3];
    const bool manyJobs = (data[0] / 3) % 2 == 1;
    const std::size_t dbLength = data[1] | (data[2] << 8) | (data[3] << 16) | (std::size_t{data[4]} << 24);
    const std::string_view rest(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::string_view db = rest.substr(0, dbLength);
    const std::string_view mailbox = rest.substr(db.size());

    const fs::path root = qb::fuzz::ScratchDirectory();
    const fs::path store = root / "store";
    fs::remove_all(store);
    fs::create_directories(store / "Attachments");
    qb::fuzz::WriteBytes((store / "Containers.db").string(), db.data(), db.size());
    qb::fuzz::WriteBytes((store / "Inbox.imm").string(), mailbox.data(), mailbox.size());
    qb::fuzz::WriteBytes((store / "Attachments" / "a.txt").string(), "attached", 8);
    // What a mailbox name that leaves the store by one level would open; the
    // folder it would then write beside the output directory is caught below.
    qb::fuzz::WriteBytes((root / "Inbox.imm").string(), mailbox.data(), mailbox.size());

    StartCountingCorruptions();
    const Outcome one = Run(root, {format, 1});
    if (manyJobs) {
        const Outcome many = Run(root, {format, kManyJobs});
        if (one.corruptDatabase || many.corruptDatabase) return 0;
        QB_FUZZ_CHECK(many.error == one.error);
        QB_FUZZ_CHECK(many.calls == one.calls);
        QB_FUZZ_CHECK(many.tree == one.tree);
    }
    return 0;
}
