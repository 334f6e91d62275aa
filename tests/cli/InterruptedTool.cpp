// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/InterruptedTool.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qb::test {

// Forks, runs the tool in the child with its standard output on a pipe, and collects that output
// until the pipe closes, sending SIGINT once on the way; a failed pipe or fork gives a default
// result.
InterruptedRun RunToolInterruptedAfter(const std::vector<std::string>& args, const std::string& after) {
    std::vector<char*> argv{const_cast<char*>("quillbridge-cli")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        execv(QUILLBRIDGE_CLI_PATH, argv.data());
        _exit(127);
    }
    // While the parent holds a write end, read() cannot report the end of the output and the loop
    // would hang.
    close(pipeFds[1]);
    InterruptedRun run;
    char buffer[4096];
    bool signalled = false;
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        run.out.append(buffer, static_cast<std::size_t>(got));
        // Searches all the output so far, as the text may be split between two reads.
        if (!signalled && run.out.find(after) != std::string::npos) {
            kill(child, SIGINT);
            signalled = true;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace qb::test
