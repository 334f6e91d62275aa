// SPDX-License-Identifier: GPL-3.0-or-later
// quillbridge-pace: the window's pace. A run of 200 messages through
// ConvertStore with its default pause after every written message must take
// 200 x the pause plus less than 5 %: the conversion itself adds little to
// the pause that keeps the window responsive.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "ChildRun.h"
#include "StoreGenerator.h"
#include "output/FileConversion.h"

namespace fs = std::filesystem;

namespace {

// Generates one store, converts it several times into an emptied output directory and compares the
// median wall time with the sum of the pauses alone. Each run reports to a view of its own, whose
// count and messages decide whether its time may be used. The exit status is 0 when the target is
// met, 1 when it is missed and 2 when an exception left no result.
constexpr double kAllowance = 0.05;

// The window's side of the run without a window: it counts the written
// messages and keeps every error line or notice, since a run that skipped
// messages would take less than its pace.
class PaceView : public qb::RunView {
public:
    void ShowVersion(const std::string&) override {}
    // The reported count is a running total, so the last one replaces the one before.
    void ShowProgress(std::int32_t done, std::int32_t, const std::string&) override { done_ = done; }
    void ShowMailbox(const std::string&) override {}
    void ShowSubject(const std::string&) override {}
    void AddErrorLine(const std::string& text) override { problems_.push_back(text); }
    void ShowErrorNotice(const std::string& text) override { problems_.push_back(text); }
    void ShowNotice(const std::string& text) override { problems_.push_back(text); }
    void PumpEvents() override {}

    std::int32_t done() const { return done_; }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::int32_t done_ = 0;
    std::vector<std::string> problems_;
};

// Returns the wall time of one run in seconds and throws when the run reported a problem or its
// count differs from `messages`. View, components and state are new each time, so nothing carries
// over between rounds.
double TimedRun(const std::string& store, const std::string& output, std::int64_t messages) {
    // Emptying the directory stays outside the timed span.
    fs::remove_all(output);
    fs::create_directories(output);
    PaceView view;
    qb::StoreComponents components;
    qb::RunState state;
    const auto started = std::chrono::steady_clock::now();
    // No pause is passed, so the default one applies, the same that main reckons with.
    qb::ConvertStore(store, output, view, components, state);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Checked before the count, so that the error names the cause and not just a wrong number.
    if (!view.problems().empty()) throw std::runtime_error("the run reported: " + view.problems().front());
    if (view.done() != messages)
        throw std::runtime_error("the run wrote " + std::to_string(view.done()) + " messages");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Times 200 messages through ConvertStore with the window's pause.", "quillbridge-pace");
    std::string work = "build/bench-runs";
    int rounds = 3;
    qb::bench::StoreShape shape;
    shape.messages = 200;
    shape.mailboxes = 4;
    shape.seed = 11;
    app.add_option("--work", work, "directory for the store and the output");
    app.add_option("--rounds", rounds, "timed runs")->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);

    try {
        const std::string store = work + "/pace-store";
        const std::string output = work + "/pace-out";
        fs::remove_all(store);
        fs::create_directories(store);
        const auto made = qb::bench::GenerateStore(store, shape);

        // In seconds as a double. If the pause were 10 ms, 200 messages would give a floor of 2 s,
        // and the median would have to stay below 2.1 s.
        const double pause = std::chrono::duration<double>(qb::kDefaultPause).count();
        const double floor = static_cast<double>(shape.messages) * pause;
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            times.push_back(TimedRun(store, output, made.messages));
            std::printf("  round %d: %.3f s\n", round + 1, times.back());
            std::fflush(stdout);
        }
        // Reached only when every round succeeded. After an exception both directories stay, and
        // the next start with the same --work clears them.
        fs::remove_all(output);
        fs::remove_all(store);

        const double median = qb::bench::Median(times);
        // A signed share of the floor: 2.06 s over a floor of 2 s gives 0.03, printed as +3.00 %.
        const double over = (median - floor) / floor;
        const bool met = over < kAllowance;
        std::printf(
            "pace: %lld messages (%.1f MiB) with a %.0f ms pause: median %.3f s of %d rounds, "
            "%.3f s of pauses, %+.2f %% (target less than +%.0f %%): %s\n",
            static_cast<long long>(made.messages), static_cast<double>(made.mailboxBytes) / 1048576.0,
            pause * 1000, median, rounds, floor, over * 100, kAllowance * 100, met ? "met" : "MISSED");
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillbridge-pace: %s\n", error.what());
        return 2;
    }
}
