// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads into a real Dovecot, read back with an independent client.
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

#include "files/FileLayer.h"
#include "imap/UploadFixture.h"
#include "imap/UploadJournal.h"
#include "support/Placeholder.h"

namespace qb::test {
namespace {

// Seconds since 1970 of an INTERNALDATE ("05-Mar-2024 12:45:07 +0000").
std::int64_t InstantOf(const std::string& date) {
    std::tm parts{};
    char month[4] = {};
    int zone = 0;
    if (std::sscanf(date.c_str(), "%d-%3s-%d %d:%d:%d %d", &parts.tm_mday, month, &parts.tm_year,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone) != 7) {
        // A date that cannot be read fails both kinds of check below, as -1 is neither equal to
        // nor greater than the expected instant.
        return -1;
    }
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // Each name is three letters long, so the position divided by 3 is the month from 0: "Mar" is
    // found at 6 and gives 2.
    parts.tm_mon = static_cast<int>(months.find(month) / 3);
    parts.tm_year -= 1900;
    // Division and remainder both keep the sign, so -0330 is read as -330 and gives -180 - 30 =
    // -210 minutes.
    const int zoneSeconds = (zone / 100 * 60 + zone % 100) * 60;
    // timegm takes the parts as UTC whatever the machine's time zone is; taking the offset away
    // then gives the instant, so 13:45:07 +0100 and 12:45:07 +0000 come out equal.
    return static_cast<std::int64_t>(timegm(&parts)) - zoneSeconds;
}

// The ways a server may take the messages: Dovecot as it is (LITERAL+,
// MULTIAPPEND, UIDPLUS), pipelined single appends, Gmail's way, and a server
// that lists none of them, so that every literal waits for the server's "+".
struct Server {
    // Also the suffix of the generated test names, so it must be unique and made of letters and
    // digits.
    const char* name;
    const char* capabilities;
    bool tls;
};

// GoogleTest finds this by argument lookup and shows the name where it would otherwise print the
// struct's raw bytes.
void PrintTo(const Server& server, std::ostream* out) { *out << server.name; }

class UploadTest : public UploadFixture, public testing::WithParamInterface<Server> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam can already be
    // used for the base class, whose server needs the capabilities from the start.
    UploadTest() : UploadFixture(GetParam().capabilities) {}
    imap::ImapAccount Account() const { return GetParam().tls ? TlsAccount() : PlainAccount(); }
};

// Its line ends are CR LF already, so it must come back byte for byte. The Date is 12:45:07 UTC,
// instant 1709642707.
const std::string kDated =
    "Subject: Dated\r\nDate: Tue, 5 Mar 2024 13:45:07 +0100\r\nMessage-ID: <d@q.test>\r\n"
    "\r\nBody\r\n";
// The counterpart of kDated: bare LF line ends, which must arrive as CR LF, and no Date header.
const std::string kUndated = "Subject: Undated\nMessage-ID: <u@q.test>\n\nLF line ends\n";

TEST_P(UploadTest, EachMailboxInItsFolderWithBytesFlagsAndDates) {
    std::vector<std::string> inbox;
    // Sizes run from 397 to 3210 bytes, so a message put in the wrong place or cut short cannot
    // pass for its neighbour.
    for (int n = 1; n <= 30; ++n) inbox.push_back(NumberedMessage(n, 300 + static_cast<std::size_t>(n) * 97));
    builder.Container("{A}", "Inbox")
        .Container("{B}",
                   "Entw\xC3\xBC"
                   "rfe")
        .Container("{C}", "Tom & Jerry");
    for (const std::string& text : inbox) builder.Message("{A}", "numbered", text);
    builder.Message("{B}", "Dated", kDated).Message("{B}", "Undated", kUndated);
    // "%" is a wildcard to LIST: "Sale 50%" must not be taken for made
    // because "Sale 50 off" is.
    builder.Container("{D}", "Sale 50 off").Container("{E}", "Sale 50%");
    builder.Message("{D}", "Off", NumberedMessage(40)).Message("{E}", "Percent", NumberedMessage(41));
    builder.Attachment("picture.png", std::string("\x89PNG\r\n\x1a\n", 8))
        .Message("{C}", "With attachment",
                 "Subject: With attachment\r\n\r\n" + Placeholder("picture.png") + "\r\n");
    builder.Build();
    options.prefix = "Old mail/IncrediMail";
    options.connections = 2;

    EXPECT_EQ(Upload(Account()), "");
    // 30 in Inbox, 2 in the folder with the umlaut, and 1 each in the two Sale folders and in Tom
    // & Jerry.
    EXPECT_EQ(Done(), 35);
    EXPECT_TRUE(ErrorLines().empty());
    ExpectReleased();

    const auto folders = server.ReadBack();
    // The levels of the prefix must exist and be subscribed as well. Names are in IMAP's modified
    // UTF-7, where the u with umlaut becomes "&APw-" and a plain "&" becomes "&-".
    for (const std::string name : {"Old mail", "Old mail/IncrediMail", "Old mail/IncrediMail/Inbox",
                                   "Old mail/IncrediMail/Entw&APw-rfe", "Old mail/IncrediMail/Tom &- Jerry",
                                   "Old mail/IncrediMail/Sale 50 off", "Old mail/IncrediMail/Sale 50%"}) {
        const DovecotServer::Folder* folder = server.Find(folders, name);
        ASSERT_NE(folder, nullptr) << name;
        EXPECT_TRUE(folder->subscribed) << name;
    }
    const DovecotServer::Folder& inboxFolder = *server.Find(folders, "Old mail/IncrediMail/Inbox");
    std::vector<std::string> expected;
    for (const std::string& text : inbox) expected.push_back(AsAppended(text));
    EXPECT_EQ(BytesOf(inboxFolder), expected) << "every message once, in the order of the store";
    // The bytes alone show the order of the list read back; rising UIDs show that the server also
    // took the messages in that order.
    for (std::size_t k = 1; k < inboxFolder.messages.size(); ++k) {
        EXPECT_LT(inboxFolder.messages[k - 1].uid, inboxFolder.messages[k].uid);
    }
    for (const auto& folder : folders) {
        // \Recent is the reading session's own.
        for (const auto& message : folder.messages) {
            EXPECT_TRUE(message.flags == "(\\Seen)" || message.flags == "(\\Seen \\Recent)") << message.flags;
        }
    }

    EXPECT_EQ(BytesOf(*server.Find(folders, "Old mail/IncrediMail/Sale 50%")),
              std::vector<std::string>{AsAppended(NumberedMessage(41))});

    const DovecotServer::Folder& drafts = *server.Find(folders, "Old mail/IncrediMail/Entw&APw-rfe");
    ASSERT_EQ(drafts.messages.size(), 2u);
    EXPECT_EQ(drafts.messages[0].bytes, kDated);
    EXPECT_EQ(InstantOf(drafts.messages[0].internalDate), 1709642707) << drafts.messages[0].internalDate;
    EXPECT_EQ(drafts.messages[1].bytes, AsAppended(kUndated));
    // Without a Date the server takes the time of the upload.
    EXPECT_GT(InstantOf(drafts.messages[1].internalDate), 1709642707);

    const DovecotServer::Folder& cartoon = *server.Find(folders, "Old mail/IncrediMail/Tom &- Jerry");
    ASSERT_EQ(cartoon.messages.size(), 1u);
    EXPECT_EQ(cartoon.messages[0].bytes.find(Placeholder("picture.png")), std::string::npos)
        << "the attachment is put back in";
    // The base64 of the picture's eight bytes, so the content itself is in the message and not
    // just the placeholder gone.
    EXPECT_NE(cartoon.messages[0].bytes.find("iVBORw0KGgo="), std::string::npos);
}

TEST_P(UploadTest, ARefusedMessageIsAnErrorLineAndTheRunGoesOn) {
    // The server takes messages up to 1 MiB. The one it refuses comes early
    // in a batch whose other messages are still on their way when the
    // refusal arrives.
    constexpr int kCount = 60;
    // 6 MiB is 6291456 bytes, above the 2000000 that one of the servers announces; 110000 stays
    // well below it.
    const auto sizeOf = [](int n) { return n == 3 ? (std::size_t{6} << 20) : std::size_t{110000}; };
    builder.Container("{A}", "Inbox");
    for (int n = 1; n <= kCount; ++n)
        builder.Message("{A}", "Message " + std::to_string(n), NumberedMessage(n, sizeOf(n)));
    builder.Build();

    EXPECT_EQ(Upload(Account()), "");
    EXPECT_EQ(Done(), kCount - 1);
    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    // A server that announces APPENDLIMIT lets the client name the limit itself; with the others
    // the error line carries the server's own refusal. Both must end in a single error line and
    // leave the other 59 messages stored.
    const std::string refusal = std::string(GetParam().capabilities).find("APPENDLIMIT") == std::string::npos
                                    ? "The server refused the message: [LIMIT]"
                                    : "The message is larger than the server takes (2000000 bytes)";
    EXPECT_NE(errors[0].find("Error with Message :Message 3, in Mailbox : Inbox, Error : " + refusal),
              std::string::npos)
        << errors[0];
    ExpectReleased();

    const auto folders = server.ReadBack();
    std::vector<std::string> expected;
    for (int n = 1; n <= kCount; ++n) {
        if (n != 3) expected.push_back(AsAppended(NumberedMessage(n, sizeOf(n))));
    }
    std::string order;
    // "Subject: Message " is 17 characters long, so this picks out each message's number. It
    // serves only the failure text, since printing the bodies would take megabytes.
    for (const std::string& bytes : BytesOf(*server.Find(folders, "INBOX")))
        order += bytes.substr(17, 3) + " ";
    EXPECT_TRUE(BytesOf(*server.Find(folders, "INBOX")) == expected) << "the others, in order: " << order;
}

// Three uploads on one journal file: all ten messages, nothing new, then two more. Reading back
// only at the end is enough, because a message sent again by any run would be there twice.
TEST_P(UploadTest, TheSameJournalAppendsOnlyWhatIsNotRecorded) {
    builder.Container("{A}", "Inbox").Container("{B}", "Sent");
    for (int n = 1; n <= 5; ++n)
        builder.Message("{A}", "In", NumberedMessage(n)).Message("{B}", "Out", NumberedMessage(100 + n));
    builder.Build();
    EXPECT_EQ(Upload(Account()), "");
    EXPECT_EQ(Done(), 10);

    // Once more, and again with two messages more in the store.
    EXPECT_EQ(Upload(Account()), "");
    EXPECT_EQ(Done(), 10) << "the messages uploaded before count as stored";
    builder.Message("{A}", "In", NumberedMessage(6)).Message("{B}", "Out", NumberedMessage(106));
    // The old database goes first, so that the second Build writes a store of all twelve messages
    // to a new file.
    RemoveFile(builder.DatabasePath());
    builder.Build();
    EXPECT_EQ(Upload(Account()), "");
    // The ten recorded before count as done along with the two new ones, so the figure is the
    // whole store and not what this run sent.
    EXPECT_EQ(Done(), 12);
    ExpectReleased();

    const auto folders = server.ReadBack();
    std::vector<std::string> in, out;
    for (int n = 1; n <= 6; ++n) {
        in.push_back(AsAppended(NumberedMessage(n)));
        out.push_back(AsAppended(NumberedMessage(100 + n)));
    }
    EXPECT_EQ(BytesOf(*server.Find(folders, "INBOX")), in);
    EXPECT_EQ(BytesOf(*server.Find(folders, "Sent")), out);
}

// Every test above runs once for each of these servers. The last one is also the one reached
// without TLS, so PlainAccount is put to use by the uploads too.
INSTANTIATE_TEST_SUITE_P(
    Servers, UploadTest,
    testing::Values(Server{"Dovecot", "", true}, Server{"LiteralPlus", "IMAP4rev1 LITERAL+ UIDPLUS", true},
                    // As Gmail: small literals unasked, a limit told beforehand.
                    Server{"LiteralMinus", "IMAP4rev1 LITERAL- UIDPLUS APPENDLIMIT=2000000", true},
                    Server{"Plain", "IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE", false}),
    [](const testing::TestParamInfo<Server>& server) { return std::string(server.param.name); });

}  // namespace
}  // namespace qb::test
