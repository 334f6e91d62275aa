// SPDX-License-Identifier: GPL-3.0-or-later
// quillbridge-imap-bench: the console tool's upload into a local Dovecot
// against a short sequential uploader (bench/imap-yardstick, Python's
// imaplib on one connection) on the same synthetic store. Each run starts
// with an empty account; the contenders run by turns, a few rounds each.
// Prints the medians of wall time and messages per second, and whether the
// tool is at least 3 times as fast. Then the tool's --verify-only checks an
// account the tool uploaded (the store hashed, every message fetched back
// with BODY.PEEK[], pipelined, on the tool's connections), which must take
// no longer than the upload.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"

namespace fs = std::filesystem;
using namespace qb::bench;

namespace {

constexpr double kSpeedTarget = 3.0;

struct Options {
    int messages = 2000;
    int rounds = 3;
    int connections = 4;
    std::string work = "build/bench-runs";
    std::string tool = QUILLBRIDGE_CLI_PATH;
    std::string genstore = QUILLBRIDGE_GENSTORE_PATH;
    std::string yardstick = QUILLBRIDGE_IMAP_YARDSTICK;
    std::string dovecotScript = QUILLBRIDGE_DOVECOT_SCRIPT;
};

// A Dovecot of the benchmark's own on 127.0.0.1 (configured by the tests'
// script), stopped with the object.
class BenchServer {
public:
    BenchServer(const Options& options, const std::string& directory) : directory_(directory) {
        port_ = 20000 + static_cast<int>(::getpid() % 20000);
        // Every message of the store is taken: no size limit.
        const std::string command = "QUILLBRIDGE_DOVECOT_MAX_MAIL_SIZE=0 " + options.dovecotScript +
                                    " configure '" + directory_ + "' " + std::to_string(port_) + " " +
                                    std::to_string(port_ + 1);
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot configure Dovecot");
    }
    ~BenchServer() { Stop(); }
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // Starts it with an empty account.
    void StartEmpty() {
        Stop();
        fs::remove_all(directory_ + "/home/quill");
        const std::string config = directory_ + "/dovecot.conf";
        pid_ = ::fork();
        if (pid_ == 0) {
            // It goes with this process, also when that dies without its destructors.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::setpgid(0, 0);
            ::execlp("dovecot", "dovecot", "-F", "-c", config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(pid_, pid_);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        ::kill(-pid_, SIGKILL);
        pid_ = -1;
    }
    int Port() const { return port_; }
    std::string PasswordFile() const { return directory_ + "/password"; }

private:
    std::string directory_;
    int port_ = 0;
    pid_t pid_ = -1;
};

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::vector<ChildCost> costs;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int CountOnServer(const Options& options, const BenchServer& server) {
    const std::string command = options.yardstick + " count 127.0.0.1 " + std::to_string(server.Port()) +
                                " quill '" + server.PasswordFile() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot count the messages");
    int count = -1;
    if (std::fscanf(pipe, "%d", &count) != 1) count = -1;
    ::pclose(pipe);
    return count;
}

void RunOnce(Contender& contender, const Options& options, BenchServer& server, int expected,
             const std::string& journal) {
    server.StartEmpty();
    fs::remove(journal);
    const ChildCost cost = RunChild(contender.command);
    if (cost.exitStatus != 0)
        throw std::runtime_error(contender.name + " ended with status " + std::to_string(cost.exitStatus));
    const int stored = CountOnServer(options, server);
    if (stored != expected) {
        throw std::runtime_error(contender.name + " stored " + std::to_string(stored) + " messages of " +
                                 std::to_string(expected));
    }
    contender.costs.push_back(cost);
}

// The account that the tool uploaded, checked against the store with
// --verify-only (the store read and hashed, every message fetched back
// with BODY.PEEK[] and hashed), `rounds` times; which must find every
// message intact.
void VerifyOnly(Contender& verify, const Options& options, BenchServer& server, Contender& upload,
                const std::string& journal) {
    server.StartEmpty();
    fs::remove(journal);
    if (RunChild(upload.command).exitStatus != 0) throw std::runtime_error("the upload to verify failed");
    for (int round = 0; round < options.rounds; ++round) {
        const ChildCost cost = RunChild(verify.command);
        if (cost.exitStatus != 0)
            throw std::runtime_error(verify.name + " ended with status " + std::to_string(cost.exitStatus));
        verify.costs.push_back(cost);
    }
}

double MedianWall(const Contender& contender) {
    std::vector<double> walls;
    for (const ChildCost& cost : contender.costs) walls.push_back(cost.wallSeconds);
    return Median(walls);
}

int Bench(const Options& options) {
    fs::create_directories(options.work);
    const std::string store = options.work + "/imap-store-" + std::to_string(options.messages);
    if (!fs::exists(store + "/Containers.db")) {
        fs::remove_all(store);
        const ChildCost made = RunChild({options.genstore, "--messages", std::to_string(options.messages),
                                         "--mailboxes", "8", "--seed", "11", store});
        if (made.exitStatus != 0) throw std::runtime_error("cannot generate the store");
    }
    // The yardstick uploads the .eml files the tool makes of the store: it
    // is spared the conversion.
    const std::string eml = options.work + "/imap-eml-" + std::to_string(options.messages);
    fs::remove_all(eml);
    fs::create_directories(eml);
    if (RunChild({options.tool, "-q", store, eml}).exitStatus != 0)
        throw std::runtime_error("cannot convert");
    std::int64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(eml)) {
        if (entry.is_regular_file()) bytes += static_cast<std::int64_t>(entry.file_size());
    }

    BenchServer server(options, fs::absolute(options.work + "/imap-dovecot").string());
    ::setenv("QUILLBRIDGE_IMAP_PASSWORD", ReadAll(server.PasswordFile()).c_str(), 1);
    const std::string journal = options.work + "/imap-journal";
    const std::string url = "imap://quill@127.0.0.1:" + std::to_string(server.Port()) + "/";
    Contender tool{"quillbridge-cli",
                   {options.tool, "-q", "--connections", std::to_string(options.connections), "--journal",
                    journal, store, url},
                   {}};
    Contender yardstick{"imaplib, sequential",
                        {options.yardstick, "upload", "127.0.0.1", std::to_string(server.Port()), "quill",
                         server.PasswordFile(), eml},
                        {}};
    std::printf(
        "Store %s: %d messages in 8 mailboxes, %.1f MiB as .eml; Dovecot on 127.0.0.1 (plain IMAP); "
        "%d connections; %u processors online\n",
        store.c_str(), options.messages, static_cast<double>(bytes) / (1024.0 * 1024.0), options.connections,
        std::thread::hardware_concurrency());
    for (int round = 0; round < options.rounds; ++round) {
        Contender& first = round % 2 == 0 ? tool : yardstick;
        Contender& second = round % 2 == 0 ? yardstick : tool;
        RunOnce(first, options, server, options.messages, journal);
        RunOnce(second, options, server, options.messages, journal);
        std::printf("  round %d: tool %.2f s, yardstick %.2f s\n", round + 1, tool.costs.back().wallSeconds,
                    yardstick.costs.back().wallSeconds);
        std::fflush(stdout);
    }
    Contender verify{"quillbridge-cli --verify-only",
                     {options.tool, "-q", "--verify-only", "--connections",
                      std::to_string(options.connections), "--journal", journal, store, url},
                     {}};
    VerifyOnly(verify, options, server, tool, journal);
    server.Stop();

    std::printf("\nmedians of %d rounds               wall s     msg/s\n", options.rounds);
    for (const Contender* contender : {&tool, &yardstick, &verify}) {
        const double wall = MedianWall(*contender);
        std::printf("%-30s %9.2f %9.0f\n", contender->name.c_str(), wall, options.messages / wall);
    }
    const double read = MedianWall(verify);
    const double speedUp = MedianWall(yardstick) / MedianWall(tool);
    const bool met = speedUp >= kSpeedTarget;
    std::printf("\nupload speed tool/yardstick: %.1f x (target at least %.0f x): %s\n", speedUp, kSpeedTarget,
                met ? "met" : "MISSED");
    const bool readMet = read <= MedianWall(tool);
    std::printf("verify-only / upload: %.2f (target at most 1): %s\n", read / MedianWall(tool),
                readMet ? "met" : "MISSED");
    return met && readMet ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Times the upload into a local Dovecot against a sequential imaplib uploader.",
                 "quillbridge-imap-bench");
    Options options;
    app.add_option("--messages", options.messages, "messages of the store")->check(CLI::PositiveNumber);
    app.add_option("--rounds", options.rounds, "timed runs of each")->check(CLI::PositiveNumber);
    app.add_option("--connections", options.connections, "the tool's connections")->check(CLI::Range(1, 16));
    app.add_option("--work", options.work, "directory for the store, the server and the journal");
    CLI11_PARSE(app, argc, argv);
    try {
        return Bench(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillbridge-imap-bench: %s\n", error.what());
        return 2;
    }
}
