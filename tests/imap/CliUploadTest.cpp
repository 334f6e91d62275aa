// SPDX-License-Identifier: GPL-3.0-or-later
// The console tool's side of an upload: the URL, where the secrets and the
// journal come from, and the real program killed in the middle.
#include <gtest/gtest.h>

#include <map>

#include "common/Error.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "job/ImapTarget.h"
#include "run/ConvertStore.h"
#include "run/RunState.h"
#include "store/StoreComponents.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "imap/UploadFixture.h"
#include "support/Placeholder.h"
#endif

namespace qb::test {
namespace {

TEST(ImapUrlTest, TakesTheUrlApart) {
    struct Case {
        std::string url;
        bool tls;
        std::string user, host;
        int port;
        std::string prefix;
    };
    const Case cases[] = {
        {"imaps://me@imap.example.com", true, "me", "imap.example.com", 993, ""},
        {"imaps://me@imap.example.com/", true, "me", "imap.example.com", 993, ""},
        {"IMAPS://me%40gmail.com@imap.gmail.com:993/IncrediMail/", true, "me@gmail.com", "imap.gmail.com",
         993, "IncrediMail"},
        {"imaps://me@outlook.com@outlook.office365.com/Old%20mail/2009", true, "me@outlook.com",
         "outlook.office365.com", 993, "Old mail/2009"},
        {"imap://quill@127.0.0.1:10143/", false, "quill", "127.0.0.1", 10143, ""},
        {"imap://quill@localhost/a", false, "quill", "localhost", 143, "a"},
        {"imap://quill@127.8.9.10", false, "quill", "127.8.9.10", 143, ""},
        {"imap://quill@[::1]:1143/", false, "quill", "::1", 1143, ""},
        {"imaps://quill@[2001:db8::5]/", true, "quill", "2001:db8::5", 993, ""},
    };
    for (const Case& c : cases) {
        const ImapUrl url = ParseImapUrl(c.url);
        EXPECT_EQ(url.tls, c.tls) << c.url;
        EXPECT_EQ(url.user, c.user) << c.url;
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
        EXPECT_EQ(url.prefix, c.prefix) << c.url;
    }
}

TEST(ImapUrlTest, RefusesWithAReason) {
    const std::map<std::string, std::string> cases = {
        {"imaps://me:secret@imap.example.com/",
         "The URL holds a password, which this program never takes from the command line"},
        {"imaps://me:@imap.example.com/", "The URL holds a password"},
        {"imap://me@imap.example.com/", "imap:// sends the password and the mail unencrypted"},
        {"imap://me@128.0.0.1/", "taken only for this computer's own addresses"},
        {"imap://me@127.0.0.1.example.com/", "taken only for this computer's own addresses"},
        {"imaps://imap.example.com/", "The URL names no user"},
        {"imaps://me@/", "The URL names no host"},
        {"imaps://me@host:99999/", "The URL's port \"99999\" is not a port number"},
        {"imaps://me@host:x/", "is not a port number"},
        {"imaps://me@host/%zz", "The URL's folder has a \"%\" without two hex digits"},
        {"imaps://me@host/%4", "without two hex digits"},
        {"imaps://me@[::1/", "lacks its \"]\""},
    };
    for (const auto& [url, reason] : cases) {
        try {
            ParseImapUrl(url);
            ADD_FAILURE() << url << " was taken";
        } catch (const Error& error) {
            EXPECT_NE(error.message().find(reason), std::string::npos) << url << ": " << error.message();
            EXPECT_EQ(error.message().find("secret"), std::string::npos) << "the password is not repeated";
        }
    }
    EXPECT_TRUE(IsImapUrl("imaps://x@y/"));
    EXPECT_TRUE(IsImapUrl("IMAP://x@y/"));
    EXPECT_FALSE(IsImapUrl("out/imaps"));
    EXPECT_FALSE(IsImapUrl("imapsfolder"));
}

TEST(ImapUrlTest, TheTextOfTheFieldsIsTakenApartIntoTheSameFields) {
    const ImapUrl cases[] = {
        {true, "anna@gmail.com", "imap.gmail.com", 993, "IncrediMail"},
        {true, "anna:b@x/y%z #?", "mail.example.org", 10993, "Old mail/2009 \xc3\xa4"},
        {true, "quill", "2001:db8::5", 993, ""},
        {false, "quill", "127.0.0.1", 10143, "a/b"},
    };
    for (const ImapUrl& url : cases) {
        const std::string text = ImapUrlText(url);
        SCOPED_TRACE(text);
        const ImapUrl parsed = ParseImapUrl(text);
        EXPECT_EQ(parsed.tls, url.tls);
        EXPECT_EQ(parsed.user, url.user);
        EXPECT_EQ(parsed.host, url.host);
        EXPECT_EQ(parsed.port, url.port);
        EXPECT_EQ(parsed.prefix, url.prefix);
    }
    EXPECT_EQ(ImapUrlText(cases[0]), "imaps://anna%40gmail.com@imap.gmail.com:993/IncrediMail");
}

// Secrets and folders from a table instead of the process's environment.
SecretSources Sources(std::map<std::string, std::string> environment, std::optional<std::string> typed = {}) {
    SecretSources sources;
    sources.environment = [environment](const char* name) -> std::optional<std::string> {
        const auto at = environment.find(name);
        if (at == environment.end()) return std::nullopt;
        return at->second;
    };
    sources.askHidden = [typed](const std::string&) { return typed; };
    return sources;
}

TEST(ImapSecretsTest, WithoutAPasswordOrATerminalTheRunSaysWhereOneComesFrom) {
    TempDir dir;
    RecordingView view;
    StoreComponents store;
    RunState state;
    FileSystem files;
    try {
        UploadToImap(StoreLayout(dir / "store"), "imaps://me@imap.example.com/", UploadSettings{}, view,
                     store, state, files, RunOptions{}, Sources({}));
        ADD_FAILURE() << "an upload without a password went on";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(),
                  "No password for me@imap.example.com: set QUILLBRIDGE_IMAP_PASSWORD (or "
                  "QUILLBRIDGE_IMAP_OAUTH2_TOKEN), or run the program on a terminal, which asks for it");
    }
    EXPECT_TRUE(view.calls.empty()) << "nothing of the store was touched";
}

#ifdef _WIN32
TEST(ImapJournalPlaceTest, OneFilePerStoreAccountAndPrefixInLocalAppData) {
    TempDir dir;
    const ImapUrl url = ParseImapUrl("imaps://me@imap.example.com/Old");
    const std::string path =
        DefaultJournalPath(dir / "store", url, Sources({{"LOCALAPPDATA", dir / "local"}}));
    EXPECT_EQ(path.rfind(dir / "local/quillbridge/me@imap.example.com-", 0), 0u) << path;
    EXPECT_TRUE(DirectoryExists(dir / "local/quillbridge"));
    EXPECT_THROW(DefaultJournalPath(dir / "store", url, Sources({})), Error);
}
#else
TEST(ImapJournalPlaceTest, OneFilePerStoreAccountAndPrefixInTheStateFolder) {
    TempDir dir;
    const ImapUrl url = ParseImapUrl("imaps://me%40example.com@imap.example.com/Old");
    const ImapUrl other = ParseImapUrl("imaps://me%40example.com@imap.example.com/New");
    const auto state = Sources({{"XDG_STATE_HOME", dir / "state"}, {"HOME", dir / "home"}});
    const std::string path = DefaultJournalPath(dir / "store", url, state);
    EXPECT_EQ(path.rfind(dir / "state/quillbridge/me@example.com@imap.example.com-", 0), 0u) << path;
    EXPECT_TRUE(DirectoryExists(dir / "state/quillbridge"));
    EXPECT_EQ(DefaultJournalPath(dir / "store/", url, state), path) << "one store, however it is written";
    EXPECT_NE(DefaultJournalPath(dir / "store", other, state), path);
    EXPECT_NE(DefaultJournalPath(dir / "store2", url, state), path);

    // Without XDG_STATE_HOME, the place the XDG rules give it.
    const std::string home = DefaultJournalPath(dir / "store", url, Sources({{"HOME", dir / "home"}}));
    EXPECT_EQ(home.rfind(dir / "home/.local/state/quillbridge/", 0), 0u) << home;
    EXPECT_THROW(DefaultJournalPath(dir / "store", url, Sources({})), Error);
}
#endif

#ifndef _WIN32
// The real program against a real Dovecot.
class CliUploadTest : public UploadFixture {
protected:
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

TEST_F(CliUploadTest, ToolKilledInTheMiddleThenRunAgainLeavesEachMessageOnce) {
    std::vector<std::string> expected;
    builder.Container("{A}", "Inbox");
    for (int n = 1; n <= 400; ++n) {
        expected.push_back(NumberedMessage(n, 3000 + static_cast<std::size_t>(n % 5) * 2000));
        builder.Message("{A}", "Message", expected.back());
    }
    builder.Build();

    Child first = StartTool(Arguments());
    ReadUntilDone(first, 100);
    ::kill(first.pid, SIGKILL);
    EXPECT_EQ(Wait(first), 128 + SIGKILL);
    EXPECT_NE(ReadFile(journalPath).find("sending"), std::string::npos);

    Child second = StartTool(Arguments());
    EXPECT_EQ(Wait(second), 0);

    const auto folders = server.ReadBack();
    const DovecotServer::Folder* inbox = server.Find(folders, "Rescued/Inbox");
    ASSERT_NE(inbox, nullptr);
    for (std::string& text : expected) text = AsAppended(text);
    EXPECT_TRUE(BytesOf(*inbox) == expected) << inbox->messages.size() << " messages of " << expected.size();
    EXPECT_EQ(ReadFile(journalPath).find(server.Password()), std::string::npos) << "no secret in the journal";
}

TEST_F(CliUploadTest, TheReportAccountsForEveryMessageAlsoWhenAnEarlierRunUploadedIt) {
    builder.Container("{A}", "Inbox")
        .Message("{A}", "Plain", NumberedMessage(1))
        .Message("{A}", "Without its picture",
                 "Subject: Picture\r\n\r\n" + Placeholder("missing.png") + "\r\n");
    builder.Build();
    for (int run = 0; run < 2; ++run) {
        std::vector<std::string> arguments = Arguments();
        arguments.insert(arguments.begin(), {"--report", dir / "report.json"});
        Child child = StartTool(arguments);
        const std::string output = ReadAll(child);
        EXPECT_EQ(Wait(child), 0) << output;
        const std::string report = ReadFile(dir / "report.json");
        EXPECT_NE(report.find("missing.png"), std::string::npos) << "run " << run << ": " << report;
        EXPECT_NE(report.find("imaps://quill@localhost:"), std::string::npos) << report;
    }
    const auto folders = server.ReadBack();
    EXPECT_EQ(server.Find(folders, "Rescued/Inbox")->messages.size(), 2u);
}

TEST_F(CliUploadTest, AWrongPasswordEndsTheRunWithStatusThreeAndSaysWhy) {
    builder.Container("{A}", "Inbox").Message("{A}", "One", NumberedMessage(1)).Build();
    Child child = StartTool(Arguments(), "wrong-password");
    const std::string output = ReadAll(child);
    EXPECT_EQ(Wait(child), 3);
    EXPECT_NE(output.find("refused the login of quill: [AUTHENTICATIONFAILED]"), std::string::npos) << output;
    EXPECT_EQ(output.find("wrong-password"), std::string::npos) << output;
    EXPECT_EQ(server.Find(server.ReadBack(), "Rescued/Inbox"), nullptr);
}
#endif

}  // namespace
}  // namespace qb::test
