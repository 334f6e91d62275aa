// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/FaultProxy.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qb::test {

FaultProxy::FaultProxy(const DovecotServer& server, const std::vector<std::string>& fault, int connections,
                       int only) {
    std::vector<std::string> arguments{QUILLBRIDGE_FAULT_PROXY, server.CertFile(), server.KeyFile(),
                                       std::to_string(server.ImapPort())};
    arguments.insert(arguments.end(), fault.begin(), fault.end());
    arguments.insert(arguments.end(), {"--connections", std::to_string(connections), "--only",
                                       std::to_string(only), "--log", dir_ / "log"});
    int output[2];
    if (::pipe(output) != 0) throw std::runtime_error("no pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    pid_ = pid;
    ::close(output[1]);
    std::string line;
    char c = 0;
    while (::read(output[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(output[0]);
    if (line.rfind("listening ", 0) != 0) throw std::runtime_error("the fault proxy did not start: " + line);
    port_ = std::stoi(line.substr(10));
}

FaultProxy::~FaultProxy() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string FaultProxy::Log() const {
    std::ifstream in(dir_ / "log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ResetPeakMemory() {
    // 5 resets the peak resident set size (Linux 4.0 and later).
    std::ofstream("/proc/self/clear_refs") << "5";
}

long PeakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    }
    return -1;
}

}  // namespace qb::test
