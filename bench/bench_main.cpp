// SPDX-License-Identifier: GPL-3.0-or-later
// quillbridge-bench: the conversion against the copy-only baseline on one
// synthetic store. Runs the console tool and the baseline by turns, a few
// rounds each, and prints the medians of wall time, messages per second, MiB/s
// and peak RSS, the ratio tool/baseline and whether the targets are met:
// wall time at most 1.3 x the baseline's; peak RSS at most the header rows
// held by the headers query + 3 x the largest message + 64 MiB.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "HeaderRowsMemory.h"
#include "StoreGenerator.h"

namespace fs = std::filesystem;
using namespace qb::bench;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kWallRatioTarget = 1.3;
constexpr double kRssAllowanceMiB = 64;

struct Options {
    StoreShape shape;
    int rounds = 5;
    std::string work = "build/bench-runs";
    std::string tool = QUILLBRIDGE_CLI_PATH;
    std::string baseline = QUILLBRIDGE_BASELINE_PATH;
    std::string genstore = QUILLBRIDGE_GENSTORE_PATH;
    int settleMs = 4000;
};

// The store of the shape under `work`, made once and kept: the figures file
// is written last, so a store whose making was cut off is made again. The
// generator runs as a program of its own, so that what it takes does not
// count in the peak RSS of the runs measured after it.
GeneratedStore StoreFor(const Options& options, const std::string& directory) {
    const std::string figures = directory + ".figures";
    GeneratedStore made;
    if (std::ifstream in(figures); in >> made.messages >> made.mailboxBytes >> made.attachmentBytes >> made.largestMessage) {
        return made;
    }
    std::printf("Generating the store %s ...\n", directory.c_str());
    std::fflush(stdout);
    fs::remove_all(directory);
    fs::remove(figures);
    fs::create_directories(directory);
    const StoreShape& shape = options.shape;
    const ChildCost cost = RunChild({options.genstore, "--messages", std::to_string(shape.messages), "--mailboxes",
                                     std::to_string(shape.mailboxes), "--seed", std::to_string(shape.seed),
                                     "--attachments", std::to_string(shape.attachmentShare),
                                     "--figures", figures, directory});
    std::ifstream in(figures);
    if (cost.exitStatus != 0 || !(in >> made.messages >> made.mailboxBytes >> made.attachmentBytes >> made.largestMessage)) {
        throw std::runtime_error("cannot generate the store " + directory);
    }
    return made;
}

struct Output {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

Output Measure(const std::string& directory) {
    Output output;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        ++output.files;
        output.bytes += static_cast<std::int64_t>(entry.file_size());
    }
    return output;
}

struct Contender {
    std::string name;
    std::vector<std::string> command;
    std::vector<ChildCost> costs;
    std::int64_t writtenBytes = 0;
};

// One timed run into an empty output directory, after the writes of the
// runs before have reached the disk and the machine has settled: a virtual
// machine that hands freed memory back to its host (free page reporting)
// does so some seconds after the output of the run before was deleted, and
// a run that starts before that pays for the memory it takes by chance of
// timing, the slower contender more.
void RunOnce(Contender& contender, const std::string& output, const GeneratedStore& store, int settleMs) {
    fs::remove_all(output);
    fs::create_directories(output);
    ::sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const ChildCost cost = RunChild(contender.command);
    if (cost.exitStatus != 0) {
        throw std::runtime_error(contender.name + " ended with status " + std::to_string(cost.exitStatus));
    }
    const Output written = Measure(output);
    if (written.files != store.messages) {
        throw std::runtime_error(contender.name + " wrote " + std::to_string(written.files) + " files of " +
                                 std::to_string(store.messages));
    }
    contender.costs.push_back(cost);
    contender.writtenBytes = written.bytes;
}

template <typename Field>
double MedianOf(const Contender& contender, Field field) {
    std::vector<double> values;
    for (const ChildCost& cost : contender.costs) values.push_back(cost.*field);
    return Median(values);
}

double MaxRss(const Contender& contender) {
    double peak = 0;
    for (const ChildCost& cost : contender.costs) peak = std::max(peak, cost.peakRssMiB);
    return peak;
}

void PrintRow(const Contender& contender, const GeneratedStore& store) {
    const double wall = MedianOf(contender, &ChildCost::wallSeconds);
    std::printf("%-22s %8.3f %10.0f %8.1f %8.3f %8.3f %9.1f %9.1f\n", contender.name.c_str(), wall,
                static_cast<double>(store.messages) / wall, static_cast<double>(store.mailboxBytes) / kMiB / wall,
                MedianOf(contender, &ChildCost::userSeconds), MedianOf(contender, &ChildCost::systemSeconds),
                MedianOf(contender, &ChildCost::peakRssMiB), static_cast<double>(contender.writtenBytes) / kMiB);
}

int Bench(const Options& options) {
    // Named after its shape, so that each shape is made once.
    std::string storeDirectory = options.work + "/store-" + std::to_string(options.shape.messages) + "-s" +
                                 std::to_string(options.shape.seed);
    if (options.shape.attachmentShare != StoreShape().attachmentShare) {
        storeDirectory += "-a" + std::to_string(static_cast<int>(options.shape.attachmentShare * 1000));
    }
    const std::string output = options.work + "/out";
    const GeneratedStore store = StoreFor(options, storeDirectory);

    std::printf("Store %s: %lld messages in %d mailboxes, %.1f MiB of messages, %.1f MiB of attachments, "
                "largest message %.2f MiB\n",
                storeDirectory.c_str(), static_cast<long long>(store.messages), options.shape.mailboxes,
                static_cast<double>(store.mailboxBytes) / kMiB, static_cast<double>(store.attachmentBytes) / kMiB,
                static_cast<double>(store.largestMessage) / kMiB);
    std::printf("Processors online: %u; %d rounds of each, alternating, %d ms settling before each run; "
                "RSS floor of this process %.1f MiB\n",
                std::thread::hardware_concurrency(), options.rounds, options.settleMs, OwnPeakRssMiB());

    Contender tool{"quillbridge-cli", {options.tool, "-q", "--pause-ms", "0", storeDirectory, output}, {}};
    Contender baseline{"baseline (copy only)", {options.baseline, storeDirectory, output}, {}};
    // A first run of each, not counted, brings the store into the page cache.
    RunOnce(baseline, output, store, options.settleMs);
    RunOnce(tool, output, store, options.settleMs);
    tool.costs.clear();
    baseline.costs.clear();
    for (int round = 0; round < options.rounds; ++round) {
        Contender& first = round % 2 == 0 ? tool : baseline;
        Contender& second = round % 2 == 0 ? baseline : tool;
        RunOnce(first, output, store, options.settleMs);
        RunOnce(second, output, store, options.settleMs);
        std::printf("  round %d: tool %.3f s, baseline %.3f s\n", round + 1, tool.costs.back().wallSeconds,
                    baseline.costs.back().wallSeconds);
        std::fflush(stdout);
    }
    fs::remove_all(output);
    // Measured only now, in this process: a run's peak RSS counts that of the
    // process that started it.
    const double rowsMiB = static_cast<double>(HeaderRowsBytes(storeDirectory)) / kMiB;
    std::printf("Header rows held by the headers query: %.1f MiB\n", rowsMiB);

    std::printf("\nmedians of %d rounds         wall s      msg/s    MiB/s   user s    sys s   RSS MiB  out MiB\n",
                options.rounds);
    PrintRow(tool, store);
    PrintRow(baseline, store);

    const double ratio = MedianOf(tool, &ChildCost::wallSeconds) / MedianOf(baseline, &ChildCost::wallSeconds);
    const double rssLimit = rowsMiB + 3 * static_cast<double>(store.largestMessage) / kMiB + kRssAllowanceMiB;
    const double rss = MaxRss(tool);
    const bool ratioMet = ratio <= kWallRatioTarget;
    const bool rssMet = rss <= rssLimit;
    std::printf("\nwall time tool/baseline: %.2f (target at most %.2f): %s\n", ratio, kWallRatioTarget,
                ratioMet ? "met" : "MISSED");
    std::printf("peak RSS of the tool: %.1f MiB (target at most %.1f + 3 x %.2f + %.0f = %.1f MiB): %s\n", rss,
                rowsMiB, static_cast<double>(store.largestMessage) / kMiB, kRssAllowanceMiB, rssLimit,
                rssMet ? "met" : "MISSED");
    return ratioMet && rssMet ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Times the console tool against the copy-only baseline on a synthetic store.", "quillbridge-bench");
    Options options;
    options.shape.messages = 20000;
    options.shape.mailboxes = 12;
    options.shape.seed = 7;
    app.add_option("--messages", options.shape.messages, "messages of the store (about 53 KiB each)");
    app.add_option("--mailboxes", options.shape.mailboxes, "mailboxes of the store")->check(CLI::PositiveNumber);
    app.add_option("--seed", options.shape.seed, "seed of the store's random choices");
    app.add_option("--attachments", options.shape.attachmentShare,
                   "share of messages with an attachment, which the baseline copies as placeholder lines");
    app.add_option("--rounds", options.rounds, "timed runs of each")->check(CLI::PositiveNumber);
    app.add_option("--settle-ms", options.settleMs, "pause before each run, after the output before it is deleted")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--work", options.work, "directory for the store and the output");
    app.add_option("--tool", options.tool, "the console tool");
    app.add_option("--baseline", options.baseline, "the copy-only baseline");
    app.add_option("--genstore", options.genstore, "the store generator");
    CLI11_PARSE(app, argc, argv);
    try {
        return Bench(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillbridge-bench: %s\n", error.what());
        return 2;
    }
}
