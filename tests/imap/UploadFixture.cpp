// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/UploadFixture.h"

#include <thread>

#include "common/Error.h"
#include "convert/LineBreaks.h"
#include "imap/ImapDestination.h"
#include "imap/UploadJournal.h"
#include "run/ConvertStore.h"
#include "support/OpenFiles.h"

namespace qb::test {

// Runs uploads into the test's own Dovecot and checks what they leave there and in this process.
// Upload counts descriptors and threads, then drives ConvertStore with a new destination over the
// journal file at journalPath; ExpectReleased compares against those counts, so it needs an Upload
// first. OnServer, Expunge and Append change the account through short sessions of their own,
// apart from the upload's connections. BuildStore keeps the texts it puts into the store, and
// ExpectEveryMessageOnceInOrder holds the server's folders against them.
imap::ImapAccount UploadFixture::TlsAccount() const {
    imap::ImapAccount account;
    account.endpoint.tls = true;
    account.endpoint.host = "localhost";
    account.endpoint.port = server.ImapsPort();
    account.endpoint.extraCaPem = ReadFile(server.CaFile());
    account.user = server.User();
    account.password = server.Password();
    return account;
}

imap::ImapAccount UploadFixture::PlainAccount() const {
    imap::ImapAccount account = TlsAccount();
    account.endpoint.tls = false;
    account.endpoint.host = "127.0.0.1";
    account.endpoint.port = server.ImapPort();
    return account;
}

imap::Completion UploadFixture::OnServer(const std::string& command) const {
    const auto session =
        imap::OpenImapSession(PlainAccount(), imap::ConnectWithCurl, std::chrono::seconds(20));
    const imap::Completion done = session->Run(imap::Command(command));
    session->Logout();
    return done;
}

// EXPUNGE removes whatever is flagged \Deleted in the selected folder, not just these UIDs, and
// UID STORE needs the SELECT before it. A failed ASSERT leaves only this function; the calling
// test goes on.
void UploadFixture::Expunge(const std::string& folder, const std::string& uids) const {
    const auto session =
        imap::OpenImapSession(PlainAccount(), imap::ConnectWithCurl, std::chrono::seconds(20));
    ASSERT_TRUE(session->Run(imap::Command("SELECT \"" + folder + "\"")).Ok());
    ASSERT_TRUE(session->Run(imap::Command("UID STORE " + uids + " +FLAGS.SILENT (\\Deleted)")).Ok());
    ASSERT_TRUE(session->Run(imap::Command("EXPUNGE")).Ok());
    session->Logout();
}

void UploadFixture::Append(const std::string& folder, const std::string& bytes) const {
    const auto session =
        imap::OpenImapSession(PlainAccount(), imap::ConnectWithCurl, std::chrono::seconds(20));
    // The command gets the bytes together with their owner, because a server may answer an APPEND
    // before its literal has gone out.
    auto owned = std::make_shared<const std::string>(bytes);
    imap::Command command("APPEND \"" + folder + "\" ");
    command.Literal(*owned, owned);
    ASSERT_TRUE(session->Run(std::move(command)).Ok());
    session->Logout();
}

// Reads the whole account back on each call. With several equal copies the first one found counts;
// 0 is free as the answer for none because IMAP UIDs start at 1.
std::uint32_t UploadFixture::UidOf(const std::string& folder, const std::string& bytes) const {
    const auto folders = server.ReadBack();
    const DovecotServer::Folder* found = server.Find(folders, folder);
    if (found == nullptr) return 0;
    for (const auto& message : found->messages)
        if (message.bytes == bytes) return message.uid;
    return 0;
}

imap::UploadOptions UploadFixture::QuickOptions() {
    imap::UploadOptions options;
    options.reconnectDelays = {std::chrono::milliseconds(100), std::chrono::milliseconds(200)};
    options.responseTimeout = std::chrono::seconds(20);
    options.inDoubtSettle = std::chrono::seconds(1);
    return options;
}

// Only the journal file carries over from one call to the next, which is how a second upload knows
// what the first one stored. An empty result does not mean that every message was taken: a refused
// one shows in ErrorLines and Done.
std::string UploadFixture::Upload(const imap::ImapAccount& account) {
    view.calls.clear();
    // ThreadSanitizer starts a thread of its own with the first thread made:
    // made here, it is counted before as after. A thread joined may stay
    // listed a moment longer.
    std::thread([] {}).join();
    descriptorsBefore_ = OpenDescriptorCount();
    threadsBefore_ = SettledThreadCount();
    StoreComponents store;
    RunState state;
    FileSystem files;
    RunOptions run;
    run.pause = std::chrono::milliseconds(0);
    // The journal and the destination live inside this block, so both are destroyed before the
    // caller can count descriptors and threads again.
    try {
        // One identity for every way to the one server (a proxy in front).
        imap::UploadJournal journal(journalPath, "test store into " + server.User() + "@the test's Dovecot");
        const StoreLayout layout(storeDir);
        // A copy, so that the notify callback set here does not stay in the test's own options.
        imap::UploadOptions upload = options;
        upload.notify = [this](const std::string& line) { view.ShowNotice(line); };
        imap::ImapDestination destination(account, upload, journal, layout, files);
        ConvertStore(layout, destination, view, store, state, files, run);
    } catch (const Error& error) {
        return error.message();
    }
    return "";
}

void TwoMailboxUpload::BuildStore(int count, std::size_t inboxSize, std::size_t archiveSize) {
    builder.Container("{A}", "Inbox").Container("{B}", "Archive");
    for (int n = 1; n <= count; ++n) {
        // Sizes vary with n in steps of 1000: n = 1 adds 1000 bytes, n = 6 adds 6000, n = 7 adds
        // none.
        inbox.push_back(NumberedMessage(n, inboxSize + static_cast<std::size_t>(n % 7) * 1000));
        // Numbers from 1001 on keep the Archive's Message-IDs apart from the Inbox's, as long as
        // count stays at 1000 or below.
        archive.push_back(NumberedMessage(1000 + n, archiveSize));
        builder.Message("{A}", "In " + std::to_string(n), inbox.back());
        builder.Message("{B}", "Archived", archive.back());
    }
    builder.Build();
}

void TwoMailboxUpload::ExpectEveryMessageOnceInOrder(const std::string& prefix) const {
    const auto folders = server.ReadBack();
    // Without a prefix the store's Inbox goes into the account's own INBOX; under a prefix it is a
    // folder like the others.
    const DovecotServer::Folder* in = server.Find(folders, prefix.empty() ? "INBOX" : prefix + "/Inbox");
    const DovecotServer::Folder* out = server.Find(folders, prefix.empty() ? "Archive" : prefix + "/Archive");
    ASSERT_NE(in, nullptr) << prefix;
    ASSERT_NE(out, nullptr) << prefix;
    std::vector<std::string> expectedIn, expectedOut;
    for (const std::string& text : inbox) expectedIn.push_back(AsAppended(text));
    for (const std::string& text : archive) expectedOut.push_back(AsAppended(text));
    // Compared inside EXPECT_TRUE so that a failure prints the two counts and not every message's
    // bytes.
    EXPECT_TRUE(BytesOf(*in) == expectedIn)
        << prefix << ": " << in->messages.size() << " of " << inbox.size();
    EXPECT_TRUE(BytesOf(*out) == expectedOut)
        << prefix << ": " << out->messages.size() << " of " << archive.size();
}

// Samples every 10 ms until two counts in a row agree: 5, 4, 4 gives 4 after about 20 ms. After 50
// tries, about half a second, it returns the last count even if that still moves.
int SettledThreadCount() {
    int count = ThreadCount();
    for (int tries = 0; tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = ThreadCount();
        if (now == count) break;
        count = now;
    }
    return count;
}

int UploadFixture::Done() const {
    const auto reports = view.Only("ShowProgress ");
    if (reports.empty()) return -1;
    // A last report of "ShowProgress 35 ..." leaves "35 ..." here, and the number ends at the
    // first space.
    const std::string text = reports.back().substr(std::string("ShowProgress ").size());
    return std::stoi(text.substr(0, text.find(' ')));
}

void UploadFixture::ExpectReleased() const {
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore_) << "a file or a connection is still open";
    EXPECT_EQ(SettledThreadCount(), threadsBefore_) << "a thread is still running";
}

std::string AsAppended(const std::string& text) { return WithCrLfLineEnds(text); }

std::vector<std::string> BytesOf(const DovecotServer::Folder& folder) {
    std::vector<std::string> bytes;
    for (const DovecotServer::Message& message : folder.messages) bytes.push_back(message.bytes);
    return bytes;
}

std::string NumberedMessage(int n, std::size_t size, const std::string& date) {
    std::string text = "Subject: Message " + std::to_string(n) + "\r\nMessage-ID: <m" + std::to_string(n) +
                       "@quillbridge.test>\r\n";
    if (!date.empty()) text += "Date: " + date + "\r\n";
    text += "\r\nThis is message " + std::to_string(n) + ".\r\n";
    // Two bytes are held back for the closing CR LF, and the last line is cut to fit. With n = 1
    // and size 200 the text starts at 77 bytes, grows to 198 and ends at exactly 200. A size
    // smaller than the headers and first line adds no filler, so the message comes out longer than
    // asked.
    while (text.size() + 2 < size) {
        const std::string line =
            "line " + std::to_string(text.size()) + " of message " + std::to_string(n) + "\r\n";
        text += line.substr(0, std::min(line.size(), size - 2 - text.size()));
    }
    return text + "\r\n";
}

}  // namespace qb::test
