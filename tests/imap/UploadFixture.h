// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/FileSystem.h"
#include "files/StoreLayout.h"
#include "imap/DovecotServer.h"
#include "imap/ImapAccount.h"
#include "imap/ImapSession.h"
#include "imap/UploadOptions.h"
#include "run/RunState.h"
#include "store/StoreComponents.h"
#include "support/RecordingView.h"
#include "support/StoreDirs.h"

namespace qb::test {

// An upload of a store that the test builds into a Dovecot of its own, and
// the checks every upload must pass: the run reports what it says and
// leaves no descriptor (file or connection) and no thread behind.
class UploadFixture : public testing::Test, protected StoreDirs {
protected:
    explicit UploadFixture(std::string capabilities = "") : server(std::move(capabilities)) {}
    explicit UploadFixture(DovecotServer::Settings settings) : server(std::move(settings)) {}

    DovecotServer server;
    imap::UploadOptions options = QuickOptions();
    std::string journalPath = dir / "journal";
    RecordingView view;

    // The account over TLS, trusting the test's CA.
    imap::ImapAccount TlsAccount() const;
    // The account without TLS, on the loopback address.
    imap::ImapAccount PlainAccount() const;

    // Uploads the store; the text of the error that ended the run, or "".
    // The view records the run's reports (from a fresh start each time).
    std::string Upload(const imap::ImapAccount& account);
    std::string Upload() { return Upload(TlsAccount()); }

    // The done count of the last progress report, -1 without one.
    int Done() const;
    std::vector<std::string> ErrorLines() const { return view.Only("AddErrorLine "); }

    // Changes the account as a person would in a mail program, through a
    // session of the test's own: a command, the messages of those UIDs
    // expunged from a folder, a message appended to one.
    imap::Completion OnServer(const std::string& command) const;
    void Expunge(const std::string& folder, const std::string& uids) const;
    void Append(const std::string& folder, const std::string& bytes) const;
    // The UID of the message of those bytes (CR LF line ends) in the folder
    // as it stands, 0 when it holds none.
    std::uint32_t UidOf(const std::string& folder, const std::string& bytes) const;

    // No descriptor and no thread more than before the last Upload.
    void ExpectReleased() const;

    // Reconnects quickly, so that a test of a lost server is quick too.
    static imap::UploadOptions QuickOptions();

private:
    int descriptorsBefore_ = -1;
    int threadsBefore_ = -1;
};

// An upload of a store of two mailboxes, "Inbox" and "Archive", whose
// messages the checks know.
class TwoMailboxUpload : public UploadFixture {
protected:
    using UploadFixture::UploadFixture;

    // `count` messages in each: Inbox's n-th of `inboxSize` bytes and a few
    // KiB more or less by n, Archive's of `archiveSize`.
    void BuildStore(int count, std::size_t inboxSize, std::size_t archiveSize);
    // Each message of the store on the server once, intact, in the store's
    // order, in the folders under `prefix` (levels parted by "/", or none).
    void ExpectEveryMessageOnceInOrder(const std::string& prefix = "") const;

    std::vector<std::string> inbox;
    std::vector<std::string> archive;
};

// The threads of this process once the count holds still.
int SettledThreadCount();

// `text` as an IMAP server returns it: CR LF line ends.
std::string AsAppended(const std::string& text);

// The messages' bytes of a folder read back, in UID order.
std::vector<std::string> BytesOf(const DovecotServer::Folder& folder);

// A message of about `size` bytes whose subject and body tell it apart by `n`.
std::string NumberedMessage(int n, std::size_t size = 200, const std::string& date = "");

}  // namespace qb::test
