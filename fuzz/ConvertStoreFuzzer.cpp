// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run over a store whose Containers.db bytes and Inbox.imm bytes come
// from the fuzzer: four bytes of database length (little-endian), the
// database, then the mailbox file. The store also has Attachments/a.txt, and
// a copy of the mailbox file lies beside the store.
// Whatever the bytes, the run ends with a report or a qb::Error, holds no
// file open afterwards, writes only numbered .eml files in mailbox folders of
// the output directory, and counts every file it wrote.
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "ScratchDirectory.h"
#include "common/Error.h"
#include "output/FileConversion.h"

namespace {

namespace fs = std::filesystem;

class CheckingView : public qb::RunView {
public:
    int done = 0;
    bool ended = false;  // by the error notice

    void ShowVersion(const std::string&) override { Calls(); }
    void ShowProgress(std::int32_t doneNow, std::int32_t total, const std::string& counter) override {
        Calls();
        QB_FUZZ_CHECK(doneNow >= done && doneNow <= total);
        QB_FUZZ_CHECK(counter == std::to_string(doneNow) + "/" + std::to_string(total));
        done = doneNow;
    }
    void ShowMailbox(const std::string&) override { Calls(); }
    void ShowSubject(const std::string&) override { Calls(); }
    void AddErrorLine(const std::string& text) override {
        Calls();
        QB_FUZZ_CHECK(!text.empty());
    }
    void ShowErrorNotice(const std::string& text) override {
        Calls();
        QB_FUZZ_CHECK(text.starts_with("Error reading input File : "));
        ended = true;
    }
    void ShowNotice(const std::string&) override { QB_FUZZ_CHECK(false); }  // nobody presses Stop
    void PumpEvents() override { Calls(); }

private:
    void Calls() const { QB_FUZZ_CHECK(!ended); }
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

// The .eml files under `out`, checking that nothing else is there.
int EmlFiles(const fs::path& out) {
    int count = 0;
    for (const auto& folder : fs::directory_iterator(out)) {
        QB_FUZZ_CHECK(folder.is_directory() && !folder.is_symlink());
        for (const auto& file : fs::directory_iterator(folder.path())) {
            const std::string name = file.path().filename().string();
            QB_FUZZ_CHECK(file.is_regular_file() && name.ends_with(".eml"));
            QB_FUZZ_CHECK(name.find_first_not_of("0123456789") == name.size() - 4);
            ++count;
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t dbLength = data[0] | (data[1] << 8) | (data[2] << 16) | (std::size_t{data[3]} << 24);
    const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string_view db = rest.substr(0, dbLength);
    const std::string_view mailbox = rest.substr(db.size());

    const fs::path root = qb::fuzz::ScratchDirectory();
    const fs::path store = root / "store";
    const fs::path out = root / "out";
    fs::remove_all(store);
    fs::remove_all(out);
    fs::create_directories(store / "Attachments");
    fs::create_directories(out);
    qb::fuzz::WriteBytes((store / "Containers.db").string(), db.data(), db.size());
    qb::fuzz::WriteBytes((store / "Inbox.imm").string(), mailbox.data(), mailbox.size());
    qb::fuzz::WriteBytes((store / "Attachments" / "a.txt").string(), "attached", 8);
    // What a mailbox name that leaves the store by one level would open; the
    // folder it would then write beside the output directory is caught below.
    qb::fuzz::WriteBytes((root / "Inbox.imm").string(), mailbox.data(), mailbox.size());

    const int descriptors = OpenDescriptors();
    bool failed = false;
    CheckingView view;
    {
        qb::StoreComponents components;
        qb::RunState state;
        try {
            qb::ConvertStore(store.string(), out.string(), view, components, state,
                             std::chrono::milliseconds(0));
        } catch (const qb::Error& error) {
            QB_FUZZ_CHECK(!error.message().empty());
            failed = true;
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
    // The file that a failed write leaves is the one file not counted.
    QB_FUZZ_CHECK(EmlFiles(out) <= view.done + (failed ? 1 : 0));
    return 0;
}
