// SPDX-License-Identifier: GPL-3.0-or-later
// What ends an upload before anything is stored: a login refused, a
// certificate not trusted.
#include <gtest/gtest.h>

#include "files/StoreLayout.h"
#include "imap/UploadFixture.h"
#include "job/ImapTarget.h"
#include "run/ConvertStore.h"
#include "support/TempDir.h"

namespace qb::test {
namespace {

// Runs uploads of a store with one message in each of two folders, against a server that refuses
// the login, shows a certificate the client does not trust, or is gone. Each test spoils one part
// of a good account, compares the error text, and where the server still runs reads it back to see
// that nothing was stored. Runs that succeed count 2 messages done, one for each folder. The last
// test calls UploadToImap itself, to see which source the password is taken from.
class LoginTest : public UploadFixture {
protected:
    LoginTest() {
        builder.Container("{A}", "Inbox").Container("{B}", "Sent");
        builder.Message("{A}", "One", NumberedMessage(1)).Message("{B}", "Two", NumberedMessage(2));
        builder.Build();
    }

    // Nothing was stored: no folder but the INBOX, which is empty.
    void ExpectNothingStored() const {
        const auto folders = server.ReadBack();
        // An ASSERT, so that folders[0] below exists. A folder made before the run failed would
        // show here as a second one.
        ASSERT_EQ(folders.size(), 1u) << folders.back().name;
        EXPECT_EQ(folders[0].name, "INBOX");
        EXPECT_TRUE(folders[0].messages.empty());
    }
};

TEST_F(LoginTest, AWrongPasswordEndsTheRunBeforeAnythingIsStored) {
    imap::ImapAccount account = TlsAccount();
    // The prefix makes sure that this differs from the real password.
    account.password = "not-" + account.password;
    const std::string error = Upload(account);
    EXPECT_NE(error.find("The server localhost refused the login of quill: [AUTHENTICATIONFAILED]"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find(account.password), std::string::npos) << "the password is shown nowhere";
    EXPECT_EQ(Done(), 0);
    ExpectReleased();
    ExpectNothingStored();
    // The login comes before any message is journaled as sending, so a later run has no message in
    // doubt.
    EXPECT_EQ(ReadFile(journalPath).find("sending"), std::string::npos);
}

TEST_F(LoginTest, AnOAuthTokenLogsInWithXoauth2AndAWrongOneIsRefused) {
    server.ServeOAuth();
    imap::ImapAccount account = TlsAccount();
    // With the password gone, the token is the only credential left to log in with.
    account.password.clear();
    account.oauth2Token = "not-" + server.OAuthToken();
    const std::string error = Upload(account);
    EXPECT_NE(error.find("The server localhost refused the login of quill: [AUTHENTICATIONFAILED]"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find(account.oauth2Token), std::string::npos) << "the token is shown nowhere";
    ExpectReleased();
    ExpectNothingStored();

    account.oauth2Token = server.OAuthToken();
    // The same account with the right token succeeds, which shows that the token alone caused the
    // refusal above.
    EXPECT_EQ(Upload(account), "");
    EXPECT_EQ(Done(), 2);
    ExpectReleased();
    // Find points into the folders ReadBack returned, a temporary that lasts only to the end of
    // this statement, so the pointer is used here and not kept.
    EXPECT_EQ(server.Find(server.ReadBack(), "Sent")->messages.size(), 1u);
    EXPECT_EQ(ReadFile(journalPath).find(server.OAuthToken()), std::string::npos);
}

TEST_F(LoginTest, ACertificateNotTrustedEndsTheRunBeforeAnythingIsStored) {
    struct Case {
        const char* what;
        std::string caFile;  // trusted besides the system's; "" none
    };
    const Case cases[] = {
        {"an unknown CA", server.UnknownCaFile()},
        {"the system's trust store alone", ""},
    };
    for (const Case& c : cases) {
        imap::ImapAccount account = TlsAccount();
        // The endpoint takes the PEM text itself and not a path. Left empty, it adds no CA to the
        // system's.
        account.endpoint.extraCaPem = c.caFile.empty() ? "" : ReadFile(c.caFile);
        const std::string error = Upload(account);
        EXPECT_NE(error.find("The certificate of localhost is not trusted (SSL certificate problem: "),
                  std::string::npos)
            << c.what << ": " << error;
        EXPECT_NE(error.find("nothing was uploaded"), std::string::npos) << error;
        ExpectReleased();
    }
    // Once after the loop is enough: whatever either run had stored would still be there.
    ExpectNothingStored();
}

TEST_F(LoginTest, NoServerEndsTheRunWithWhereItWasLookedFor) {
    imap::ImapAccount account = PlainAccount();
    // Killed only after the account was made from it. With the server gone there is nothing to
    // read back, so only the error and the release are checked.
    server.Kill();
    const std::string error = Upload(account);
    EXPECT_NE(error.find("No connection to 127.0.0.1:" + std::to_string(server.ImapPort())),
              std::string::npos)
        << error;
    ExpectReleased();
}

// Of the three sources only the typed one gives the right password, so 2 messages done proves that
// it was used.
TEST_F(LoginTest, APasswordHandedToTheProgramComesBeforeTheEnvironmentAndTheTerminal) {
    SecretSources sources;
    sources.environment = [&](const char* name) -> std::optional<std::string> {
        const std::string variable = name;
        // Answers for the token as well, so that preferring either variable to the typed password
        // would fail the login.
        if (variable == "QUILLBRIDGE_IMAP_PASSWORD" || variable == "QUILLBRIDGE_IMAP_OAUTH2_TOKEN")
            return "not-" + server.Password();
        return std::nullopt;
    };
    bool asked = false;
    // Records that it was called, since a prompt that was shown and then ignored would not change
    // the result.
    sources.askHidden = [&](const std::string&) {
        asked = true;
        return std::optional<std::string>("not-" + server.Password());
    };
    sources.typed = [&] { return std::optional<std::string>(server.Password()); };
    UploadSettings settings;
    settings.caFile = server.CaFile();
    settings.journal = journalPath;
    StoreComponents components;
    RunState state;
    FileSystem files;
    RunOptions run;
    // No waiting between tries, which would only slow the test.
    run.pause = std::chrono::milliseconds(0);
    UploadToImap(StoreLayout(storeDir), "imaps://quill@localhost:" + std::to_string(server.ImapsPort()) + "/",
                 settings, view, components, state, files, run, sources);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Done(), 2);
    EXPECT_EQ(ReadFile(journalPath).find(server.Password()), std::string::npos);
}

}  // namespace
}  // namespace qb::test
