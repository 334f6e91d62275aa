// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace qb::test {

// A Dovecot of the test's own (tests/imap/dovecot-server writes its
// configuration): started on 127.0.0.1 on free ports in its own process
// group, stopped with it. The system's Dovecot is never touched.
class DovecotServer {
public:
    // How the server is set up besides its defaults.
    struct Settings {
        // What the server lists after login instead of its own list, when
        // not empty (a server without LITERAL+, say).
        std::string capabilities;
        char separator = '/';            // the hierarchy delimiter
        std::string quotaStorage;        // "200K": the account holds no more; "": no limit
        std::string maxMailSize = "1M";  // a larger message is refused
    };
    explicit DovecotServer(std::string capabilities = "")
        : DovecotServer(WithCapabilities(std::move(capabilities))) {}
    explicit DovecotServer(Settings settings);
    static Settings WithCapabilities(std::string capabilities) {
        Settings settings;
        settings.capabilities = std::move(capabilities);
        return settings;
    }
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Starts it, when it is not running, and waits until it takes connections.
    void Start();
    // Ends it at once, with every process of it (SIGKILL): connections break
    // in the middle.
    void Kill();
    // Ends it in order.
    void Stop();
    // Starts the introspection endpoint that takes OAuthToken() for the
    // user (tests/imap/oauth-token-check); it ends with the server.
    void ServeOAuth();
    std::string OAuthToken() const { return ReadFile(dir_ / "oauth-token"); }

    int ImapPort() const { return imapPort_; }
    int ImapsPort() const { return imapsPort_; }
    std::string User() const { return "quill"; }
    std::string Password() const;
    std::string PasswordFile() const { return dir_ / "password"; }
    std::string CaFile() const { return dir_ / "ca.crt"; }
    // The server's certificate (for "localhost" and 127.0.0.1) and its key.
    std::string CertFile() const { return dir_ / "server.crt"; }
    std::string KeyFile() const { return dir_ / "server.key"; }
    std::string UnknownCaFile() const { return dir_ / "unknown-ca.crt"; }
    std::string Log() const;

    // The account read back with an independent client (tests/imap/mailbox-dump).
    struct Message {
        std::uint32_t uid = 0;
        std::string flags;
        std::string internalDate;
        std::string bytes;
    };
    struct Folder {
        std::string name;
        bool subscribed = false;
        std::vector<Message> messages;
    };
    std::vector<Folder> ReadBack() const;
    // The folder of that name (as the server has it) read back, or nothing.
    const Folder* Find(const std::vector<Folder>& folders, const std::string& name) const;

private:
    TempDir dir_;
    Settings settings_;
    int imapPort_ = 0;
    int imapsPort_ = 0;
    pid_t master_ = -1;
    pid_t introspection_ = -1;
};

// The threads of this process, for the checks that an upload leaves none.
int ThreadCount();

}  // namespace qb::test
