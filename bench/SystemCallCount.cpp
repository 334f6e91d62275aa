// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemCallCount.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ChildRun.h"

namespace qb::bench {
namespace {

constexpr const char* kStatFamily = "trace=fstat,newfstatat,statx,stat,lstat";

void RunTraced(const std::string& strace, std::vector<std::string> options,
               const std::vector<std::string>& command) {
    options.insert(options.begin(), strace);
    options.insert(options.end(), command.begin(), command.end());
    if (RunChild(options).exitStatus != 0) throw std::runtime_error(command.front() + " failed under strace");
}

// The table of strace -c: "% time  seconds  usecs/call  calls  [errors]
// syscall" a row, the calls in the fourth column, "total" last.
void ReadSummary(const std::string& file, SystemCalls& counted) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::vector<std::string> words;
        for (std::string word; row >> word;) words.push_back(word);
        if (words.size() < 5 || !std::isdigit(static_cast<unsigned char>(words[3].front()))) continue;
        const std::int64_t calls = std::stoll(words[3]);
        if (words.back() == "total") {
            counted.total = calls;
        } else {
            counted.calls[words.back()] = calls;
        }
    }
    if (counted.total == 0) throw std::runtime_error("no summary in " + file);
}

// Lines of a trace with -f: "PID name(arguments...". A call that another
// thread interrupts goes on in a "<... name resumed>" line, which the
// line of its start has already counted.
void ReadStatCalls(const std::string& file, SystemCalls& counted) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t start = line.find_first_not_of("0123456789 ");
        if (start == std::string::npos || line[start] == '<' || line[start] == '+' || line[start] == '-')
            continue;
        const std::size_t open = line.find('(', start);
        if (open == std::string::npos) continue;
        const std::string name = line.substr(start, open - start);
        const std::string arguments = line.substr(open + 1);
        const bool ofDescriptor = std::isdigit(static_cast<unsigned char>(arguments.front())) &&
                                  arguments.find(", \"\",") == arguments.find(',');
        if (name == "fstat" || ((name == "newfstatat" || name == "statx") && ofDescriptor)) {
            ++counted.statsOfOpenFiles;
        } else {
            ++counted.statsOfPaths;
        }
    }
}

}  // namespace

SystemCalls CountSystemCalls(const std::string& strace, const std::vector<std::string>& command,
                             const std::string& logFile, const std::function<void()>& prepare) {
    SystemCalls counted;
    prepare();
    RunTraced(strace, {"-f", "-c", "-o", logFile}, command);
    ReadSummary(logFile, counted);
    prepare();
    RunTraced(strace, {"-f", "-e", kStatFamily, "-o", logFile}, command);
    ReadStatCalls(logFile, counted);
    return counted;
}

}  // namespace qb::bench
