// SPDX-License-Identifier: GPL-3.0-or-later
#include "thunderbird/TestThunderbird.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace qb::test {
namespace {

// Works on a mail profile through an outside helper program, started by shell commands. The
// constructor has the helper create the profile in a fresh home, and later commands pass both
// paths back to it. Folder contents come back as a JSON listing with files beside it. Open keeps
// one helper running: its input pipe carries the order to stop, and a file that appears tells that
// it is ready. A helper command that fails throws with its output.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    // Inside single quotes the shell knows no escape, so the string is closed, an escaped quote
    // added and the string opened again: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command; its exit status and its standard output and error.
std::pair<int, std::string> Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    const int status = ::pclose(pipe);
    // -1 stands for a shell that did not exit normally, such as one killed by a signal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string Helper(const std::string& arguments) {
    return std::string(QUILLBRIDGE_THUNDERBIRD_HELPER) + " " + arguments;
}

std::string Checked(const std::string& command) {
    const auto [status, out] = Output(command);
    if (status != 0) throw std::runtime_error(command + " failed:\n" + out);
    return out;
}

}  // namespace

TestThunderbird::TestThunderbird(const Options& options) : home_(dir_ / "home") {
    MakeDirectory(home_);
    std::string arguments = "create " + Quoted(home_);
    if (options.maildir) arguments += " --maildir";
    if (!options.foreignFolder.empty()) arguments += " --foreign " + Quoted(options.foreignFolder);
    profile_ = Checked(Helper(arguments));
    while (!profile_.empty() && profile_.back() == '\n') profile_.pop_back();
    // The trailing newlines must be gone by now, or the last line would be empty. With a single
    // line rfind gives npos, and npos + 1 is 0, so the whole text stays.
    profile_ = profile_.substr(profile_.rfind('\n') + 1);  // the last line: the folder
}

std::vector<TestThunderbird::Folder> TestThunderbird::Folders() const {
    // Everything is read into the result before this directory goes at the return.
    TempDir out;
    Checked(Helper("dump " + Quoted(home_) + " " + Quoted(profile_) + " " + Quoted(out.path())));
    const nlohmann::json listing = nlohmann::json::parse(ReadFile(out / "listing.json"));
    std::vector<Folder> folders;
    for (const auto& folder : listing.at("folders")) {
        Folder read;
        for (const auto& name : folder.at("path")) {
            read.path += (read.path.empty() ? "" : "/") + name.get<std::string>();
        }
        for (const auto& message : folder.at("messages")) {
            Message m;
            m.read = message.at("read").get<bool>();
            m.bytes = ReadFile(out / message.at("file").get<std::string>());
            for (const auto& attachment : message.at("attachments")) {
                m.attachments.emplace_back(attachment.at("name").get<std::string>(),
                                           ReadFile(out / attachment.at("file").get<std::string>()));
            }
            read.messages.push_back(std::move(m));
        }
        folders.push_back(std::move(read));
    }
    return folders;
}

// The result points into `folders`, so it holds for as long as that vector is left alone; null
// when no path matches.
const TestThunderbird::Folder* TestThunderbird::Find(const std::vector<Folder>& folders,
                                                     const std::string& path) {
    for (const Folder& folder : folders) {
        if (folder.path == path) return &folder;
    }
    return nullptr;
}

void TestThunderbird::ChangeAsUser(const std::string& folderPath) const {
    Checked(Helper("change " + Quoted(home_) + " " + Quoted(profile_) + " " + Quoted(folderPath)));
}

TestThunderbird::Open::Open(const TestThunderbird& thunderbird) {
    const std::string ready = dir_ / "ready";
    // Opened for writing: our end is the helper's standard input, while its output goes to the log
    // for the error below.
    control_ = ::popen((Helper("hold " + Quoted(thunderbird.Home()) + " " + Quoted(thunderbird.Profile()) +
                               " " + Quoted(ready)) +
                        " >" + Quoted(dir_ / "log") + " 2>&1")
                           .c_str(),
                       "w");
    if (!control_) throw std::runtime_error("cannot start Thunderbird");
    // Waits up to 1200 times 100 ms, two minutes, for the file to appear.
    for (int tries = 0; tries < 1200 && !PathExists(ready); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!PathExists(ready)) {
        // pclose waits for the helper, so the log is read after it has ended; the destructor would
        // not run after the throw.
        End("quit");
        throw std::runtime_error("Thunderbird did not start: " + ReadFile(dir_ / "log"));
    }
}

TestThunderbird::Open::~Open() { End("quit"); }

void TestThunderbird::Open::Kill() { End("kill"); }

void TestThunderbird::Open::End(const char* how) {
    // After an earlier End() there is nothing left to stop, so the destructor may follow Kill().
    if (!control_) return;
    std::fprintf(control_, "%s\n", how);
    ::pclose(control_);
    control_ = nullptr;
}

// HOME is changed for the tool alone, not for the test process. The text returned mixes its
// standard output and error.
ToolRun RunToolWithHome(const std::string& home, const std::vector<std::string>& arguments) {
    std::string command = "env HOME=" + Quoted(home) + " " + Quoted(QUILLBRIDGE_CLI_PATH);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    const auto [status, out] = Output(command);
    return {status, out};
}

}  // namespace qb::test
