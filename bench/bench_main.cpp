// SPDX-License-Identifier: GPL-3.0-or-later
// quillbridge-bench: the conversion against the copy-only baseline on one
// synthetic store, first on the file system of the work directory, then
// once more with store and output on tmpfs (/dev/shm) where there is one.
// Each contender (the baseline, or the console tool in one format, each with
// a number of jobs) runs by turns with the others, a few rounds each; the
// bench prints the medians of wall time, messages per second, MiB/s, CPU
// time and the peak RSS, and whether the targets are met:
//   - with one job, .eml at most 1.3 x the one-thread baseline's wall time;
//     mbox and Maildir at most 1.15 x .eml's, with one job and with N;
//   - with N jobs (the tool's default here), each format at most 1.15 x the
//     baseline on N threads, and at least 2 x as fast as the one-thread one;
//   - into a Thunderbird profile, at most 1.15 x mbox's wall time in the
//     profile's mbox store and 1.15 x Maildir's in its maildir store, with one
//     job and with N;
//   - the peak RSS of every run of the tool at most the header rows held by
//     the headers query + 3 x the largest message + 64 MiB;
//   - with N jobs, each format with --verify (every message read back and
//     compared) at most 1.5 x its wall time without.
// It also prints messages per second by jobs for .eml and the baseline, and
// the system calls of one run of each under strace, without targets.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "HeaderRowsMemory.h"
#include "OutputCount.h"
#include "StoreGenerator.h"
#include "SystemCallCount.h"
#include "TmpfsCopy.h"

namespace fs = std::filesystem;
using namespace qb::bench;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kOneJobRatioTarget = 1.3;
constexpr double kFormatRatioTarget = 1.15;
constexpr double kParallelRatioTarget = 1.15;
constexpr double kSpeedUpTarget = 2.0;
constexpr double kRssAllowanceMiB = 64;
constexpr double kVerifyRatioTarget = 1.5;
// The jobs of the scaling table.
constexpr int kScalingJobs[] = {1, 2, 4, 8};
// The console tool's default: the processors, at most this many.
constexpr unsigned kMostDefaultJobs = 8;

struct Options {
    StoreShape shape;
    int rounds = 5;
    std::string work = "build/bench-runs";
    std::string tmpfs = "/dev/shm";
    std::string tool = QUILLBRIDGE_CLI_PATH;
    std::string baseline = QUILLBRIDGE_BASELINE_PATH;
    std::string genstore = QUILLBRIDGE_GENSTORE_PATH;
    std::string strace = "/usr/bin/strace";
    int settleMs = 4000;
    int jobs = 0;  // 0: the tool's default
};

// Set by Ctrl-C or SIGTERM: the bench ends after the run that goes on, and
// removes its copy of the store on tmpfs on the way out.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

// The system's load averages over 1, 5 and 15 minutes: other work on the
// machine slows the runs unevenly.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The store of the shape under `work`, made once and kept: the figures file
// is written last, so a store whose making was cut off is made again. The
// generator runs as a program of its own, so that what it takes does not
// count in the peak RSS of the runs measured after it.
GeneratedStore StoreFor(const Options& options, const std::string& directory) {
    const std::string figures = directory + ".figures";
    GeneratedStore made;
    if (std::ifstream in(figures);
        in >> made.messages >> made.mailboxBytes >> made.attachmentBytes >> made.largestMessage) {
        return made;
    }
    std::printf("Generating the store %s ...\n", directory.c_str());
    std::fflush(stdout);
    fs::remove_all(directory);
    fs::remove(figures);
    fs::create_directories(directory);
    const StoreShape& shape = options.shape;
    const ChildCost cost =
        RunChild({options.genstore, "--messages", std::to_string(shape.messages), "--mailboxes",
                  std::to_string(shape.mailboxes), "--seed", std::to_string(shape.seed), "--attachments",
                  std::to_string(shape.attachmentShare), "--figures", figures, directory});
    std::ifstream in(figures);
    if (cost.exitStatus != 0 ||
        !(in >> made.messages >> made.mailboxBytes >> made.attachmentBytes >> made.largestMessage)) {
        throw std::runtime_error("cannot generate the store " + directory);
    }
    return made;
}

enum class Program { Baseline, Eml, Mbox, Maildir, ThunderbirdMbox, ThunderbirdMaildir };

bool IntoThunderbird(Program program) {
    return program == Program::ThunderbirdMbox || program == Program::ThunderbirdMaildir;
}

struct Contender {
    Program program;
    int jobs;
    bool verify = false;  // the tool with --verify
    std::vector<ChildCost> costs;
    OutputCount written;
};

std::string ProgramName(Program program) {
    switch (program) {
        case Program::Baseline:
            return "baseline";
        case Program::Eml:
            return "eml";
        case Program::Mbox:
            return "mbox";
        case Program::Maildir:
            return "maildir";
        case Program::ThunderbirdMbox:
            return "thunderbird-mbox";
        case Program::ThunderbirdMaildir:
            return "thunderbird-maildir";
    }
    return {};
}

std::string Name(Program program, int jobs) {
    return ProgramName(program) + " --jobs " + std::to_string(jobs);
}
std::string Name(const Contender& contender) {
    return Name(contender.program, contender.jobs) + (contender.verify ? " --verify" : "");
}

// Where the contenders read the store and write their output, and what
// they measured there.
struct Place {
    std::string title;
    std::string store;
    std::string output;
    std::vector<Contender> contenders;

    const Contender& Find(Program program, int jobs, bool verify = false) const {
        for (const Contender& contender : contenders) {
            if (contender.program == program && contender.jobs == jobs && contender.verify == verify) {
                return contender;
            }
        }
        throw std::logic_error("no contender " + Name(program, jobs));
    }
};

struct Setting {
    const Options& options;
    const GeneratedStore& store;
    int jobs;  // N
};

// The Thunderbird profile of a run into one, in the output directory: the
// preferences of Local Folders as Thunderbird writes them, in the store
// layout of the program.
std::string ProfileOf(const Place& place) { return place.output + "/profile"; }
std::string ThunderbirdFolder(const Place& place) {
    return ProfileOf(place) + "/Mail/Local Folders/IncrediMail.sbd";
}

void MakeProfile(const Place& place, Program program) {
    fs::create_directories(ProfileOf(place));
    std::ofstream prefs(ProfileOf(place) + "/prefs.js");
    prefs << "user_pref(\"mail.server.server1.directory-rel\", \"[ProfD]Mail/Local Folders\");\n"
          << "user_pref(\"mail.server.server1.storeContractID\", \"@mozilla.org/msgstore/"
          << (program == Program::ThunderbirdMaildir ? "maildirstore" : "berkeleystore") << ";1\");\n"
          << "user_pref(\"mail.server.server1.type\", \"none\");\n";
}

std::vector<std::string> CommandOf(const Setting& setting, const Place& place, Program program, int jobs,
                                   bool verify = false) {
    const Options& options = setting.options;
    if (program == Program::Baseline) {
        return {options.baseline, "--jobs", std::to_string(jobs), place.store, place.output};
    }
    if (IntoThunderbird(program)) {
        return {options.tool, "-q",
                "--pause-ms", "0",
                "--jobs",     std::to_string(jobs),
                place.store,  "thunderbird:" + ProfileOf(place)};
    }
    std::vector<std::string> command = {options.tool,         "-q",     "--pause-ms",        "0", "--format",
                                        ProgramName(program), "--jobs", std::to_string(jobs)};
    if (verify) command.push_back("--verify");
    command.insert(command.end(), {place.store, place.output});
    return command;
}

OutputLayout LayoutOf(Program program) {
    switch (program) {
        case Program::Mbox:
            return OutputLayout::Mbox;
        case Program::Maildir:
            return OutputLayout::Maildir;
        case Program::ThunderbirdMbox:
            return OutputLayout::ThunderbirdMbox;
        case Program::ThunderbirdMaildir:
            return OutputLayout::ThunderbirdMaildir;
        default:
            return OutputLayout::EmlTree;
    }
}

std::int64_t ExpectedFiles(const Setting& setting, Program program) {
    if (program != Program::Mbox && program != Program::ThunderbirdMbox) return setting.store.messages;
    // Messages go to the mailboxes in turn: every mailbox has one when there
    // are enough.
    return std::min<std::int64_t>(setting.store.messages, setting.options.shape.mailboxes);
}

// 1, and N when it is more.
std::vector<int> OneAndN(int jobs) { return jobs > 1 ? std::vector<int>{1, jobs} : std::vector<int>{1}; }

// The comparisons' pairs side by side; each contender once.
std::vector<Contender> ContendersFor(int jobs) {
    std::vector<Contender> contenders;
    const auto add = [&](Program program, int n, bool verify = false) {
        for (const Contender& contender : contenders) {
            if (contender.program == program && contender.jobs == n && contender.verify == verify) return;
        }
        contenders.push_back({program, n, verify, {}, {}});
    };
    for (int n : OneAndN(jobs)) {
        for (Program program : {Program::Baseline, Program::Eml, Program::Mbox, Program::Maildir,
                                Program::ThunderbirdMbox, Program::ThunderbirdMaildir})
            add(program, n);
    }
    for (int n : kScalingJobs) {
        add(Program::Baseline, n);
        add(Program::Eml, n);
    }
    for (Program program : {Program::Eml, Program::Mbox, Program::Maildir}) add(program, jobs, true);
    return contenders;
}

void EmptyDirectory(const std::string& directory) {
    fs::remove_all(directory);
    fs::create_directories(directory);
}

// One timed run into an empty output directory, after the writes of the
// runs before have reached the disk and the machine has settled: a virtual
// machine that hands freed memory back to its host (free page reporting)
// does so some seconds after the output of the run before was deleted, and
// a run that starts before that pays for the memory it takes by chance of
// timing, the slower contender more. Checks that the run wrote every file
// the format makes and nothing beside them.
ChildCost RunOnce(const Setting& setting, Place& place, Contender& contender) {
    if (interrupted) throw std::runtime_error("interrupted");
    EmptyDirectory(place.output);
    if (IntoThunderbird(contender.program)) MakeProfile(place, contender.program);
    ::sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(setting.options.settleMs));
    if (interrupted) throw std::runtime_error("interrupted");
    // A verification that finds damage ends with status 4.
    const ChildCost cost =
        RunChild(CommandOf(setting, place, contender.program, contender.jobs, contender.verify));
    if (cost.exitStatus != 0) {
        throw std::runtime_error(Name(contender) + " ended with status " + std::to_string(cost.exitStatus));
    }
    const OutputCount written =
        CountOutput(IntoThunderbird(contender.program) ? ThunderbirdFolder(place) : place.output,
                    LayoutOf(contender.program));
    const std::int64_t expected = ExpectedFiles(setting, contender.program);
    if (written.files != expected || written.strays != 0) {
        throw std::runtime_error(Name(contender) + " wrote " + std::to_string(written.files) + " files of " +
                                 std::to_string(expected) + " and " + std::to_string(written.strays) +
                                 " elsewhere");
    }
    contender.written = written;
    return cost;
}

// Rounds of every contender by turns, forwards and backwards, so that a
// drift of the machine's load falls on each alike.
void MeasurePlace(const Setting& setting, Place& place) {
    std::printf("\n%s: %s (load average %s)\n", place.title.c_str(), place.store.c_str(),
                LoadAverage().c_str());
    std::fflush(stdout);
    place.contenders = ContendersFor(setting.jobs);
    // A first run of each program, not counted, brings the store into the
    // page cache and the programs into memory.
    RunOnce(setting, place, place.contenders[0]);
    RunOnce(setting, place, place.contenders[1]);
    const std::size_t count = place.contenders.size();
    for (int round = 0; round < setting.options.rounds; ++round) {
        std::printf("  round %d:", round + 1);
        for (std::size_t turn = 0; turn < count; ++turn) {
            Contender& contender = place.contenders[round % 2 == 0 ? turn : count - 1 - turn];
            contender.costs.push_back(RunOnce(setting, place, contender));
        }
        for (const Contender& contender : place.contenders) {
            std::printf(" %s %.2f s%s", Name(contender).c_str(), contender.costs.back().wallSeconds,
                        &contender == &place.contenders.back() ? "\n" : ",");
        }
        std::fflush(stdout);
    }
    fs::remove_all(place.output);
    std::printf("  (load average %s)\n", LoadAverage().c_str());
}

template <typename Field>
double MedianOf(const Contender& contender, Field field) {
    std::vector<double> values;
    for (const ChildCost& cost : contender.costs) values.push_back(cost.*field);
    return Median(values);
}

double Wall(const Contender& contender) { return MedianOf(contender, &ChildCost::wallSeconds); }

double MaxRss(const Contender& contender) {
    double peak = 0;
    for (const ChildCost& cost : contender.costs) peak = std::max(peak, cost.peakRssMiB);
    return peak;
}

double MessagesPerSecond(const Setting& setting, const Contender& contender) {
    return static_cast<double>(setting.store.messages) / Wall(contender);
}

void PrintPlace(const Setting& setting, const Place& place) {
    std::printf("\n%s, medians of %d rounds:\n", place.title.c_str(), setting.options.rounds);
    std::printf("%-20s %8s %9s %8s %8s %8s %9s %9s %7s\n", "", "wall s", "msg/s", "MiB/s", "user s", "sys s",
                "RSS MiB", "out MiB", "files");
    for (const Contender& contender : place.contenders) {
        const double wall = Wall(contender);
        std::printf("%-20s %8.3f %9.0f %8.1f %8.3f %8.3f %9.1f %9.1f %7lld\n", Name(contender).c_str(), wall,
                    MessagesPerSecond(setting, contender),
                    static_cast<double>(setting.store.mailboxBytes) / kMiB / wall,
                    MedianOf(contender, &ChildCost::userSeconds),
                    MedianOf(contender, &ChildCost::systemSeconds), MaxRss(contender),
                    static_cast<double>(contender.written.bytes) / kMiB,
                    static_cast<long long>(contender.written.files));
    }
    std::printf("\nmessages/s by jobs");
    for (int n : kScalingJobs) std::printf(" %9d", n);
    for (Program program : {Program::Eml, Program::Baseline}) {
        std::printf("\n%-18s", ProgramName(program).c_str());
        for (int n : kScalingJobs) std::printf(" %9.0f", MessagesPerSecond(setting, place.Find(program, n)));
    }
    std::printf("\n");
}

class Targets {
public:
    // `a` takes at most `target` x the wall time of `b`.
    void AtMostTimes(const Contender& a, const Contender& b, double target) {
        const double ratio = Wall(a) / Wall(b);
        Add(Name(a) + " / " + Name(b), ratio, "x", "at most", target, ratio <= target);
    }
    // `a` is at least `target` x as fast as `b`.
    void AtLeastFaster(const Contender& a, const Contender& b, double target) {
        const double speedUp = Wall(b) / Wall(a);
        Add(Name(a) + " faster than " + Name(b), speedUp, "x", "at least", target, speedUp >= target);
    }
    void RssAtMost(const Contender& a, double limitMiB) {
        const double rss = MaxRss(a);
        Add("peak RSS of " + Name(a), rss, " MiB", "at most", limitMiB, rss <= limitMiB);
    }

    bool AllMet() const { return allMet_; }

private:
    void Add(const std::string& what, double value, const char* unit, const char* bound, double target,
             bool met) {
        std::printf("  %-48s %7.2f%-4s (target %s %.2f%s): %s\n", what.c_str(), value, unit, bound, target,
                    unit, met ? "met" : "MISSED");
        allMet_ = allMet_ && met;
    }

    bool allMet_ = true;
};

bool CheckTargets(const Setting& setting, const Place& place, double rssLimitMiB) {
    std::printf("\n%s, targets:\n", place.title.c_str());
    Targets targets;
    const int n = setting.jobs;
    targets.AtMostTimes(place.Find(Program::Eml, 1), place.Find(Program::Baseline, 1), kOneJobRatioTarget);
    for (int jobs : OneAndN(n)) {
        for (Program format : {Program::Mbox, Program::Maildir}) {
            targets.AtMostTimes(place.Find(format, jobs), place.Find(Program::Eml, jobs), kFormatRatioTarget);
        }
    }
    for (int jobs : OneAndN(n)) {
        targets.AtMostTimes(place.Find(Program::ThunderbirdMbox, jobs), place.Find(Program::Mbox, jobs),
                            kFormatRatioTarget);
        targets.AtMostTimes(place.Find(Program::ThunderbirdMaildir, jobs), place.Find(Program::Maildir, jobs),
                            kFormatRatioTarget);
    }
    if (n > 1) {
        for (Program format : {Program::Eml, Program::Mbox, Program::Maildir}) {
            targets.AtMostTimes(place.Find(format, n), place.Find(Program::Baseline, n),
                                kParallelRatioTarget);
            targets.AtLeastFaster(place.Find(format, n), place.Find(Program::Baseline, 1), kSpeedUpTarget);
        }
    } else {
        std::printf("  (one processor: no targets for the jobs side by side)\n");
    }
    for (Program format : {Program::Eml, Program::Mbox, Program::Maildir}) {
        targets.AtMostTimes(place.Find(format, n, true), place.Find(format, n), kVerifyRatioTarget);
    }
    for (const Contender& contender : place.contenders) {
        if (contender.program != Program::Baseline) targets.RssAtMost(contender, rssLimitMiB);
    }
    return targets.AllMet();
}

// One run of the baseline and of the tool under strace, on the store of the
// first place.
void CountCalls(const Setting& setting, const Place& place) {
    const std::string& strace = setting.options.strace;
    if (strace.empty() || ::access(strace.c_str(), X_OK) != 0) {
        std::printf("\nSystem calls: no strace at %s; make bench installs it\n", strace.c_str());
        return;
    }
    std::printf(
        "\nSystem calls of one run each (strace -f -c; the stat family split with strace -f -e %s):\n",
        "trace=fstat,newfstatat,statx,stat,lstat");
    const char* shown[] = {"openat", "read", "pread64", "write", "close", "rename", "readlink"};
    std::printf("%-20s %8s", "", "all");
    for (const char* call : shown) std::printf(" %8s", call);
    std::printf(" %9s %9s\n", "fstat", "stat path");
    const std::string log = setting.options.work + "/strace.log";
    // One job each: the jobs change none of these counts but the futex
    // calls, and strace slows a run on several threads many times over.
    for (Program program : {Program::Baseline, Program::Eml}) {
        const SystemCalls counted = CountSystemCalls(strace, CommandOf(setting, place, program, 1), log,
                                                     [&] { EmptyDirectory(place.output); });
        std::printf("%-20s %8lld", Name(program, 1).c_str(), static_cast<long long>(counted.total));
        for (const char* call : shown) {
            const auto found = counted.calls.find(call);
            std::printf(" %8lld", static_cast<long long>(found == counted.calls.end() ? 0 : found->second));
        }
        std::printf(" %9lld %9lld\n", static_cast<long long>(counted.statsOfOpenFiles),
                    static_cast<long long>(counted.statsOfPaths));
        std::fflush(stdout);
    }
    fs::remove(log);
    fs::remove_all(place.output);
}

int DefaultJobs() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostDefaultJobs));
}

int Bench(const Options& options) {
    const auto started = std::chrono::steady_clock::now();
    // Named after its shape, so that each shape is made once.
    std::string storeDirectory = options.work + "/store-" + std::to_string(options.shape.messages) + "-s" +
                                 std::to_string(options.shape.seed);
    if (options.shape.attachmentShare != StoreShape().attachmentShare) {
        storeDirectory += "-a" + std::to_string(static_cast<int>(options.shape.attachmentShare * 1000));
    }
    const GeneratedStore store = StoreFor(options, storeDirectory);
    const Setting setting{options, store, options.jobs > 0 ? options.jobs : DefaultJobs()};

    std::printf(
        "Store %s: %lld messages in %d mailboxes, %.1f MiB of messages, %.1f MiB of attachments, "
        "largest message %.2f MiB\n",
        storeDirectory.c_str(), static_cast<long long>(store.messages), options.shape.mailboxes,
        static_cast<double>(store.mailboxBytes) / kMiB, static_cast<double>(store.attachmentBytes) / kMiB,
        static_cast<double>(store.largestMessage) / kMiB);
    std::printf(
        "Processors online (nproc): %u; N = %d jobs (the tool's default: the processors, at most %u); "
        "%d rounds of each, alternating, %d ms settling before each run; RSS floor of this process "
        "%.1f MiB\n",
        std::thread::hardware_concurrency(), setting.jobs, kMostDefaultJobs, options.rounds, options.settleMs,
        OwnPeakRssMiB());

    std::vector<Place> places;
    places.push_back({"On the work directory's file system", storeDirectory, options.work + "/out", {}});
    MeasurePlace(setting, places.back());
    PrintPlace(setting, places.back());
    if (!options.tmpfs.empty()) {
        // Room for the largest output: the messages, and the attachments
        // in base64 where their placeholder lines were.
        const std::int64_t outputBytes = store.mailboxBytes + 2 * store.attachmentBytes;
        const std::string whyNot = TmpfsCopy::WhyNot(options.tmpfs, storeDirectory, outputBytes);
        if (whyNot.empty()) {
            std::printf("\nCopying the store to %s ...\n", options.tmpfs.c_str());
            std::fflush(stdout);
            const TmpfsCopy copy(options.tmpfs, storeDirectory);
            places.push_back({"On tmpfs (" + options.tmpfs + ")", copy.Store(), copy.Output(), {}});
            MeasurePlace(setting, places.back());
            PrintPlace(setting, places.back());
        } else {
            std::printf("\nNot measured on tmpfs: %s\n", whyNot.c_str());
        }
    }
    CountCalls(setting, places.front());

    // Measured only now, in this process: a run's peak RSS counts that of the
    // process that started it.
    const double rowsMiB = static_cast<double>(HeaderRowsBytes(storeDirectory)) / kMiB;
    const double rssLimit = rowsMiB + 3 * static_cast<double>(store.largestMessage) / kMiB + kRssAllowanceMiB;
    std::printf(
        "\nPeak RSS target of the tool: the header rows held by the headers query %.1f MiB + 3 x %.2f MiB "
        "+ %.0f MiB = %.1f MiB\n",
        rowsMiB, static_cast<double>(store.largestMessage) / kMiB, kRssAllowanceMiB, rssLimit);
    bool allMet = true;
    for (const Place& place : places) allMet = CheckTargets(setting, place, rssLimit) && allMet;
    std::printf("\nquillbridge-bench took %.1f min\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60);
    return allMet ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Times the console tool against the copy-only baseline on a synthetic store.",
                 "quillbridge-bench");
    Options options;
    options.shape.messages = 20000;
    options.shape.mailboxes = 12;
    options.shape.seed = 7;
    app.add_option("--messages", options.shape.messages, "messages of the store (about 53 KiB each)");
    app.add_option("--mailboxes", options.shape.mailboxes, "mailboxes of the store")
        ->check(CLI::PositiveNumber);
    app.add_option("--seed", options.shape.seed, "seed of the store's random choices");
    app.add_option("--attachments", options.shape.attachmentShare,
                   "share of messages with an attachment, which the baseline copies as placeholder lines");
    app.add_option("--rounds", options.rounds, "timed runs of each")->check(CLI::PositiveNumber);
    app.add_option("--settle-ms", options.settleMs,
                   "pause before each run, after the output before it is deleted")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--jobs", options.jobs, "N, the jobs side by side (default: the tool's default)")
        ->check(CLI::Range(1, 64));
    app.add_option("--work", options.work, "directory for the store and the output");
    app.add_option("--tmpfs", options.tmpfs, "the tmpfs to measure on as well (\"\": none)");
    app.add_option("--tool", options.tool, "the console tool");
    app.add_option("--baseline", options.baseline, "the copy-only baseline");
    app.add_option("--genstore", options.genstore, "the store generator");
    app.add_option("--strace", options.strace, "strace, which counts the system calls (\"\": none)");
    CLI11_PARSE(app, argc, argv);
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    try {
        return Bench(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillbridge-bench: %s\n", error.what());
        return 2;
    }
}
