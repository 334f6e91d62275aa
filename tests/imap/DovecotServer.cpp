// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/DovecotServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qb::test {
namespace {

// A port on 127.0.0.1 that nobody listens on now, taken below the range the
// system hands out to outgoing connections: a port from that range can be
// taken by a client's connection (to another test's server) between this
// choice and Dovecot's listen.
int FreePort() {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> below(20000, 32767);
    for (int tries = 0; tries < 100; ++tries) {
        const int port = below(random);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free) return port;
    }
    throw std::runtime_error("no free port");
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

}  // namespace

DovecotServer::DovecotServer(Settings settings) : settings_(std::move(settings)) {
    // Another test may take a port between its choice and the listen: then
    // the server starts again on others.
    for (int attempt = 1;; ++attempt) {
        imapPort_ = FreePort();
        imapsPort_ = FreePort();
        WriteFile(dir_ / "oauth-port", std::to_string(FreePort()) + "\n");
        std::string command = std::string(QUILLBRIDGE_DOVECOT_SCRIPT) + " configure " + Quoted(dir_.path()) +
                              " " + std::to_string(imapPort_) + " " + std::to_string(imapsPort_);
        if (!settings_.capabilities.empty())
            command = "QUILLBRIDGE_DOVECOT_CAPABILITY=" + Quoted(settings_.capabilities) + " " + command;
        command = "QUILLBRIDGE_DOVECOT_SEPARATOR=" + Quoted(std::string(1, settings_.separator)) +
                  " QUILLBRIDGE_DOVECOT_QUOTA_STORAGE=" + Quoted(settings_.quotaStorage) +
                  " QUILLBRIDGE_DOVECOT_MAX_MAIL_SIZE=" + Quoted(settings_.maxMailSize) + " " + command;
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("cannot configure Dovecot: " + command);
        try {
            Start();
            return;
        } catch (const std::runtime_error&) {
            if (attempt == 5 || Log().find("Address already in use") == std::string::npos) throw;
            WriteFile(dir_ / "dovecot.log", "");
        }
    }
}

DovecotServer::~DovecotServer() {
    Stop();
    if (introspection_ > 0) {
        ::kill(introspection_, SIGKILL);
        ::waitpid(introspection_, nullptr, 0);
    }
}

void DovecotServer::ServeOAuth() {
    if (introspection_ > 0) return;
    const std::string port = ReadFile(dir_ / "oauth-port");
    const std::string token = dir_ / "oauth-token";
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execlp(QUILLBRIDGE_OAUTH_TOKEN_CHECK, QUILLBRIDGE_OAUTH_TOKEN_CHECK,
                 port.substr(0, port.find('\n')).c_str(), token.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    introspection_ = pid;
    for (int tries = 0; tries < 200 && !Accepts(std::stoi(port)); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void DovecotServer::Start() {
    if (master_ > 0) return;
    const std::string config = dir_ / "dovecot.conf";
    // The server goes with the test, also when that dies without running its
    // destructors; the signal comes when the forking thread ends, so only a
    // server started by the main thread asks for it.
    const bool mainThread = ::gettid() == ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        if (mainThread) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setpgid(0, 0);
        ::execlp("dovecot", "dovecot", "-F", "-c", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    master_ = pid;
    for (int tries = 0; tries < 200; ++tries) {
        if (Accepts(imapPort_) && Accepts(imapsPort_)) return;
        int status = 0;
        if (::waitpid(master_, &status, WNOHANG) == master_) {
            master_ = -1;
            throw std::runtime_error("Dovecot did not start:\n" + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("Dovecot takes no connections:\n" + Log());
}

void DovecotServer::Kill() {
    if (master_ <= 0) return;
    ::kill(-master_, SIGKILL);
    ::waitpid(master_, nullptr, 0);
    master_ = -1;
}

void DovecotServer::Stop() {
    if (master_ <= 0) return;
    ::kill(master_, SIGTERM);
    for (int tries = 0; tries < 100; ++tries) {
        if (::waitpid(master_, nullptr, WNOHANG) == master_) {
            ::kill(-master_, SIGKILL);  // a child that outlived it
            master_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Kill();
}

std::string DovecotServer::Password() const { return ReadFile(PasswordFile()); }

std::string DovecotServer::Log() const {
    std::ifstream in(dir_ / "dovecot.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<DovecotServer::Folder> DovecotServer::ReadBack() const {
    const std::string command = std::string(QUILLBRIDGE_MAILBOX_DUMP) + " 127.0.0.1 " +
                                std::to_string(imapPort_) + " " + User() + " " + Quoted(PasswordFile());
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[65536];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, read);
    if (::pclose(pipe) != 0) throw std::runtime_error("reading the account back failed: " + command);

    std::vector<Folder> folders;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("folder ", 0) == 0) {
            const std::size_t last = line.rfind(' ');
            folders.push_back({line.substr(7, last - 7), line.substr(last + 1) == "yes", {}});
        } else if (line.rfind("message ", 0) == 0 && !folders.empty()) {
            // message UID (FLAGS) "DATE" HEX
            Message message;
            std::size_t at = 8;
            std::size_t blank = line.find(' ', at);
            message.uid = static_cast<std::uint32_t>(std::stoul(line.substr(at, blank - at)));
            at = blank + 1;
            const std::size_t flagsEnd = line.find(')', at);
            message.flags = line.substr(at, flagsEnd + 1 - at);
            at = flagsEnd + 2;
            const std::size_t dateEnd = line.find('"', at + 1);
            message.internalDate = line.substr(at + 1, dateEnd - at - 1);
            message.bytes = Unhex(line.substr(dateEnd + 2));
            folders.back().messages.push_back(std::move(message));
        }
    }
    return folders;
}

const DovecotServer::Folder* DovecotServer::Find(const std::vector<Folder>& folders,
                                                 const std::string& name) const {
    for (const Folder& folder : folders) {
        if (folder.name == name) return &folder;
    }
    return nullptr;
}

int ThreadCount() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
}

}  // namespace qb::test
