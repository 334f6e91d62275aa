// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build's upload (Schannel's libcurl, the journal's Windows
// file, the real quillbridge-cli.exe) under Wine, over plain IMAP on
// 127.0.0.1 into the Dovecot that ctest starts on the Linux side
// (tests/imap/dovecot-server start). The account is read back with the
// program's own session: no Linux client can be run from here.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <sstream>

#include "common/Error.h"
#include "convert/LineBreaks.h"
#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "imap/ImapDestination.h"
#include "imap/ImapSession.h"
#include "imap/ImapValues.h"
#include "imap/UploadJournal.h"
#include "run/ConvertStore.h"
#include "support/RecordingView.h"
#include "support/StoreDirs.h"
#include "support/WindowsProcess.h"

namespace qb::test {
namespace {

// Uploads a store of twenty messages to an IMAP server twice over, once through the console tool
// and once through the upload classes in this process, and reads the folders back to see that the
// second run added nothing. The server's port and password come from files in its directory. The
// fixture builds the store and keeps the message texts, from which the expected folder contents
// are worked out. The journal lies in the test's own directory and outlasts the first run, so the
// second one finds it.
std::string ServerFile(const std::string& name) {
    return ReadFile(std::string(QUILLBRIDGE_WINE_DOVECOT_DIR) + "\\" + name);
}

// The password is the file's whole content, so a line end in that file would become part of it;
// the port is read as a number and stops at white space.
imap::ImapAccount WineDovecotAccount() {
    imap::ImapAccount account;
    account.endpoint.tls = false;
    account.endpoint.host = "127.0.0.1";
    std::istringstream ports(ServerFile("ports"));
    ports >> account.endpoint.port;
    account.user = "quill";
    account.password = ServerFile("password");
    return account;
}

// The messages' bytes of a folder in UID order, with the flags of each.
std::vector<std::string> ReadFolder(const std::string& folder, std::vector<std::string>* flags = nullptr) {
    const std::unique_ptr<imap::ImapSession> session =
        imap::OpenImapSession(WineDovecotAccount(), imap::ConnectWithCurl, std::chrono::seconds(60));
    std::vector<std::string> messages;
    // EXAMINE opens the folder read-only and BODY.PEEK[] leaves \Seen unset, so reading back can't
    // change the flags under test. A folder that can't be opened gives an empty list, which then
    // fails the comparison.
    if (!session->Run(imap::Command("EXAMINE ").String(folder)).Ok()) return messages;
    const imap::Completion fetched = session->Run(imap::Command("UID FETCH 1:* (FLAGS BODY.PEEK[])"));
    for (const imap::Response& response : fetched.untagged) {
        if (response.text != "FETCH") continue;
        const std::vector<imap::Value> values = imap::ParseValues(response.data);
        const std::vector<imap::Value>& items = values.at(0).items;
        // The items alternate between name and value, hence the step of two; names not asked about
        // here, such as UID, are passed over.
        for (std::size_t k = 0; k + 1 < items.size(); k += 2) {
            if (items[k].text == "BODY[]") messages.push_back(items[k + 1].text);
            // Takes the first flag alone; at(0) throws for a message without flags, which fails
            // the test.
            if (items[k].text == "FLAGS" && flags != nullptr) flags->push_back(items[k + 1].items.at(0).text);
        }
    }
    session->Logout();
    return messages;
}

class WindowsUploadTest : public testing::Test, protected StoreDirs {
protected:
    WindowsUploadTest() {
        builder.Container("{A}", "Inbox")
            .Container("{B}",
                       "Entw\xC3\xBC"
                       "rfe");
        for (int n = 1; n <= 20; ++n) {
            inbox.push_back("Subject: Message " + std::to_string(n) + "\nMessage-ID: <w" + std::to_string(n) +
                            "@q.test>\n\n" + std::string(static_cast<std::size_t>(n) * 500, 'x') + "\n");
            // Messages 3, 6, 9, 12, 15 and 18 go to the second folder, the other 14 to Inbox.
            builder.Message(n % 3 == 0 ? "{B}" : "{A}", "Message", inbox.back());
        }
        builder.Build();
    }

    // A folder prefix of the test's own: the tests share one server.
    std::string Prefix() const {
        return std::string("win-") + testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Applies the constructor's split again: k counts from 0, so k = 2 is message 3, a draft. The
    // store's texts end lines with LF, the server's copies with CR LF.
    std::vector<std::string> Expected(bool drafts) const {
        std::vector<std::string> expected;
        for (std::size_t k = 0; k < inbox.size(); ++k) {
            if (((k + 1) % 3 == 0) == drafts) expected.push_back(WithCrLfLineEnds(inbox[k]));
        }
        return expected;
    }

    // Holds the messages of both folders, in the order they were built.
    std::vector<std::string> inbox;
};

TEST_F(WindowsUploadTest, TheConsoleToolUploadsAndARunAgainAddsNothing) {
    const imap::ImapAccount account = WineDovecotAccount();
    SetEnvironmentVariableW(L"QUILLBRIDGE_IMAP_PASSWORD",
                            std::wstring(account.password.begin(), account.password.end()).c_str());
    const std::string url =
        "imap://quill@127.0.0.1:" + std::to_string(account.endpoint.port) + "/" + Prefix();
    const std::vector<std::string> arguments{"-q", "--journal", dir / "journal", storeDir, url};
    // Both runs report 20 of 20, so the count can't show a duplicate; the folder comparison after
    // the loop does.
    for (int run = 0; run < 2; ++run) {
        const ProgramResult result = RunProgram(SiblingProgram("quillbridge-cli.exe"), arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("Written 20 of 20 messages"), std::string::npos) << result.err;
    }
    SetEnvironmentVariableW(L"QUILLBRIDGE_IMAP_PASSWORD", nullptr);
    std::vector<std::string> flags;
    EXPECT_EQ(ReadFolder(Prefix() + "/Inbox", &flags), Expected(false));
    // The server's name for the folder is in IMAP's modified UTF-7: U+00FC becomes &APw-.
    EXPECT_EQ(ReadFolder(Prefix() + "/Entw&APw-rfe"), Expected(true));
    for (const std::string& flag : flags) EXPECT_EQ(flag, "\\Seen");
}

TEST_F(WindowsUploadTest, TheDestinationWorksItsConnectionsAndJournalOnWindows) {
    const imap::ImapAccount account = WineDovecotAccount();
    imap::UploadOptions options;
    options.prefix = Prefix();
    options.connections = 2;
    for (int run = 0; run < 2; ++run) {
        RecordingView view;
        StoreComponents store;
        RunState state;
        FileSystem files;
        RunOptions runOptions;
        runOptions.pause = std::chrono::milliseconds(0);
        // The objects are made anew in each round, so what the second run knows of the first comes
        // from the journal's file.
        imap::UploadJournal journal(dir / "journal", "windows test");
        const StoreLayout layout(storeDir);
        imap::ImapDestination destination(account, options, journal, layout, files);
        ConvertStore(layout, destination, view, store, state, files, runOptions);
        EXPECT_EQ(view.Only("ShowProgress 20 20").size(), 1u);
        EXPECT_TRUE(view.Only("AddErrorLine").empty());
    }
    EXPECT_EQ(ReadFolder(Prefix() + "/Inbox"), Expected(false));
    EXPECT_EQ(ReadFolder(Prefix() + "/Entw&APw-rfe"), Expected(true));
}

}  // namespace
}  // namespace qb::test
