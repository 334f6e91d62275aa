// SPDX-License-Identifier: GPL-3.0-or-later
// quillbridge-microbench: Google Benchmarks of the two passes over every
// byte, the base64 encoder of the attachments and the CR LF pass of the
// writer, in GB/s (10^9 bytes of input per second) on one core. After the
// usual table it says whether each meets its target: base64 at least
// 1.5 GB/s, the CR LF pass at least 1 GB/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "common/ByteBuffer.h"
#include "convert/Base64Encoder.h"
#include "convert/LineBreaks.h"

namespace {

constexpr std::size_t kAttachmentBlock = 131072;  // the block size in which attachments are read

std::uint64_t NextRandom(std::uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

std::string RandomBytes(std::size_t size) {
    std::uint64_t state = 1;
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(NextRandom(state));
    return bytes;
}

// Mail text: lines of 20 to 76 letters and blanks, each ended by `lineBreak`.
std::string MailText(std::size_t size, const std::string& lineBreak) {
    std::uint64_t state = 2;
    std::string text;
    while (text.size() < size) {
        const std::size_t length = 20 + NextRandom(state) % 57;
        for (std::size_t k = 0; k < length; ++k) {
            text += NextRandom(state) % 6 == 0 ? ' ' : static_cast<char>('a' + NextRandom(state) % 26);
        }
        text += lineBreak;
    }
    return text;
}

void CountBytes(benchmark::State& state, std::size_t bytesPerIteration) {
    const double bytes = static_cast<double>(bytesPerIteration) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["GB"] = benchmark::Counter(bytes / 1e9, benchmark::Counter::kIsRate);
}

void Base64Whole(benchmark::State& state) {
    const std::string input = RandomBytes(1 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(qb::Base64Encode(input));
    CountBytes(state, input.size());
}
BENCHMARK(Base64Whole)->Name("base64/whole_1MiB");

// An attachment as EmbedAttachments encodes it: fed in 128 KiB blocks into
// one encoder that writes into a buffer of the text's size.
void Base64Blocks(benchmark::State& state) {
    const std::string input = RandomBytes(4 << 20);
    for (auto _ : state) {
        qb::ByteBuffer out(qb::Base64Encoder::EncodedSize(input.size()));
        qb::Base64Encoder encoder(out.data());
        for (std::size_t at = 0; at < input.size(); at += kAttachmentBlock) {
            encoder.Feed(input.data() + at, std::min(kAttachmentBlock, input.size() - at));
        }
        encoder.Finish();
        benchmark::DoNotOptimize(out);
    }
    CountBytes(state, input.size());
}
BENCHMARK(Base64Blocks)->Name("base64/blocks_4MiB");

// The count of the breaks that grow, then the text written with CR LF into a
// buffer of its size, as a message is prepared.
void CrLfPass(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        qb::ByteBuffer out(qb::CrLfSize(text));
        benchmark::DoNotOptimize(qb::WriteWithCrLfLineEnds(text, out.data()));
        benchmark::DoNotOptimize(out);
    }
    CountBytes(state, text.size());
}
BENCHMARK_CAPTURE(CrLfPass, crlf_text_1MiB, MailText(1 << 20, "\r\n"))->Name("crlf/crlf_text_1MiB");
BENCHMARK_CAPTURE(CrLfPass, lf_text_1MiB, MailText(1 << 20, "\n"))->Name("crlf/lf_text_1MiB");
BENCHMARK_CAPTURE(CrLfPass, binary_1MiB, RandomBytes(1 << 20))->Name("crlf/binary_1MiB");

// The writer's test whether a text can be written as it stands.
void CrLfCheck(benchmark::State& state) {
    const std::string text = MailText(1 << 20, "\r\n");
    for (auto _ : state) benchmark::DoNotOptimize(qb::CrLfSize(text));
    CountBytes(state, text.size());
}
BENCHMARK(CrLfCheck)->Name("crlf_check/crlf_text_1MiB");

// The console table, and the GB/s of every benchmark for the verdict.
class VerdictReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("GB");
            if (run.run_type == Run::RT_Iteration && found != run.counters.end()) {
                rates[run.benchmark_name()] = found->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

bool Verdict(const std::map<std::string, double>& rates, const std::string& prefix, double target) {
    bool met = true;
    for (const auto& [name, rate] : rates) {
        if (name.rfind(prefix, 0) != 0) continue;
        const bool ok = rate >= target;
        std::printf("%-28s %6.2f GB/s (target at least %.1f GB/s): %s\n", name.c_str(), rate, target,
                    ok ? "met" : "MISSED");
        met = met && ok;
    }
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    VerdictReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    const bool base64 = Verdict(reporter.rates, "base64/", 1.5);
    const bool crLf = Verdict(reporter.rates, "crlf/", 1.0);
    return base64 && crLf ? 0 : 1;
}
