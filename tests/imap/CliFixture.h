// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imap/UploadFixture.h"

namespace qb::test {

// The real program against a real Dovecot: the console tool started with
// the server's password in its environment, its output read.
class CliFixture : public UploadFixture {
protected:
    CliFixture() = default;
    explicit CliFixture(DovecotServer::Settings settings) : UploadFixture(std::move(settings)) {}

    struct Child {
        pid_t pid = -1;
        int events = -1;  // the read end of its standard output
    };

    // Starts the console tool with the password (the server's, unless
    // given) in its environment; its standard output and error go to the
    // pipe `events`.
    Child StartTool(const std::vector<std::string>& arguments, std::string secret = "") {
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        const std::string password =
            "QUILLBRIDGE_IMAP_PASSWORD=" + (secret.empty() ? server.Password() : secret);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::dup2(pipeEnds[1], STDERR_FILENO);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            ::putenv(const_cast<char*>(password.c_str()));
            std::vector<char*> argv{const_cast<char*>(QUILLBRIDGE_CLI_PATH)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(QUILLBRIDGE_CLI_PATH, argv.data());
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        return {pid, pipeEnds[0]};
    }

    // Reads its events until the progress says `done` messages, or it ends.
    static void ReadUntilDone(const Child& child, int done) {
        const std::string wanted = "progress\t" + std::to_string(done) + "/";
        std::string seen;
        char buffer[4096];
        for (ssize_t read; (read = ::read(child.events, buffer, sizeof buffer)) > 0;) {
            seen.append(buffer, static_cast<std::size_t>(read));
            if (seen.find(wanted) != std::string::npos) return;
        }
    }

    static std::string ReadAll(const Child& child) {
        std::string seen;
        char buffer[4096];
        for (ssize_t read; (read = ::read(child.events, buffer, sizeof buffer)) > 0;) {
            seen.append(buffer, static_cast<std::size_t>(read));
        }
        return seen;
    }

    static int Wait(Child& child) {
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        ::close(child.events);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<std::string> Arguments() const {
        return {"--events",
                "--journal",
                journalPath,
                "--imap-ca-file",
                server.CaFile(),
                "--connections",
                "3",
                storeDir,
                "imaps://quill@localhost:" + std::to_string(server.ImapsPort()) + "/Rescued"};
    }
};

}  // namespace qb::test
