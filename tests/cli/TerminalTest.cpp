// SPDX-License-Identifier: GPL-3.0-or-later
// The real console tool on a pseudo-terminal, as a person sees it there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/CliMain.h"
#include "support/StoreDirs.h"

namespace qb {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

struct TerminalRun {
    int status = -1;
    std::string screen;  // every byte the terminal got
};

// Runs the tool on a terminal of its own and sends SIGINT once the
// terminal shows `after`.
TerminalRun RunOnTerminalInterruptedAfter(const std::vector<std::string>& args, const std::string& after) {
    std::vector<char*> argv{const_cast<char*>("quillbridge-cli")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return {};
    if (child == 0) {
        execv(QUILLBRIDGE_CLI_PATH, argv.data());
        _exit(127);
    }
    TerminalRun run;
    bool signalled = false;
    char buffer[4096];
    for (;;) {
        // EIO once the tool has ended and the terminal's other side is gone.
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;
        run.screen.append(buffer, static_cast<std::size_t>(got));
        if (!signalled && run.screen.find(after) != std::string::npos) {
            kill(child, SIGINT);
            signalled = true;
        }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The lines as the terminal shows them: what a carriage return went back
// over is overwritten, and "erase to the end of the line" erases.
std::vector<std::string> ShownLines(const std::string& screen) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < screen.size()) {
        std::size_t end = screen.find('\n', at);
        if (end == std::string::npos) end = screen.size();
        std::string line = screen.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t back = line.rfind('\r');
        if (back != std::string::npos) line = line.substr(back + 1);
        for (std::size_t erase; (erase = line.find("\033[K")) != std::string::npos;) line.erase(erase, 3);
        lines.push_back(line);
    }
    return lines;
}

class TerminalTest : public testing::Test, protected test::StoreDirs {};

TEST_F(TerminalTest, AfterAStopTheSummaryStandsOnItsOwnLinesWithEveryMailboxsTrueCount) {
    builder.Container("1", "Inbox").Container("2", "Sent");
    for (int k = 0; k < 40; ++k) builder.Message(k < 30 ? "1" : "2", "m", "body");
    builder.Build();
    const TerminalRun run =
        RunOnTerminalInterruptedAfter({"--pause-ms", "30", storeDir, outDir}, "msg/s  Inbox");
    ASSERT_EQ(run.status, kExitSignalled) << run.screen;
    const std::vector<std::string> lines = ShownLines(run.screen);
    EXPECT_THAT(lines, Contains("  Mailbox  Messages  Written  Unreadable  Missing attachments"));
    EXPECT_THAT(lines, Contains(testing::StartsWith("  Inbox          30")));
    EXPECT_THAT(lines, Contains("  Sent           10        0           0                    0"));
    EXPECT_THAT(lines, Contains(HasSubstr("messages were not reached")));
    EXPECT_THAT(lines, Contains(testing::StartsWith("Stopped before the end. To finish, run the same command "
                                                    "again")));
    // No progress display is left in front of what follows it.
    EXPECT_THAT(lines, Not(Contains(HasSubstr("msg/s"))));
}

TEST_F(TerminalTest, AfterACompleteRunTheProgressDisplayIsGoneBeforeTheSummary) {
    builder.Container("1", "Inbox");
    for (int k = 0; k < 5; ++k) builder.Message("1", "m", "body");
    builder.Build();
    const TerminalRun run = RunOnTerminalInterruptedAfter({storeDir, outDir}, "never shown");
    ASSERT_EQ(run.status, kExitClean) << run.screen;
    EXPECT_THAT(run.screen, HasSubstr("5/5 (100%)")) << "the display was shown";
    const std::vector<std::string> lines = ShownLines(run.screen);
    EXPECT_THAT(lines, Contains("  Mailbox  Messages  Written  Unreadable  Missing attachments"));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("msg/s"))));
}

}  // namespace
}  // namespace qb
