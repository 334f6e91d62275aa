// SPDX-License-Identifier: GPL-3.0-or-later
// Dovecot's doveadm reads what the mbox and Maildir formats write, as a mail
// server would after the files were copied into a user's mail folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/RunFixture.h"

namespace qb {
namespace {

using testing::ElementsAre;

constexpr const char* kDoveadm = "/usr/bin/doveadm";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Standard output of a shell command, and its exit status.
std::pair<int, std::string> Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, out};
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    return {::pclose(pipe), out};
}

class MailReaderTest : public test::RunFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::PathExists(kDoveadm)) << "doveadm is missing: make test installs it (dovecot-core)";
        // Dovecot keeps no mail as root: as root it reads as nobody, who must
        // be able to reach the files.
        asRoot_ = ::geteuid() == 0;
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
        test::MakeDirectory(dir / "dovecot");
        std::filesystem::permissions(dir / "dovecot", std::filesystem::perms::all);
        const std::string uid = asRoot_ ? "65534" : std::to_string(::geteuid());
        const std::string gid = asRoot_ ? "65534" : std::to_string(::getegid());
        test::WriteFile(dir / "dovecot/dovecot.conf",
                        "base_dir = " + dir / "dovecot/run" + "\nstate_dir = " + dir / "dovecot/state" +
                            "\nlog_path = " + dir / "dovecot/log" + "\nmail_uid = " + uid +
                            "\nmail_gid = " + gid + "\nfirst_valid_uid = 0\nfirst_valid_gid = 0\n");
        // Neither a Maildir nor an mbox shall be named like the user's INBOX.
        builder.Container("1", "Archive 2009").Container("2", "Sent Items");
        builder.Message("1", "a", "Subject: first\n\nFrom me to you\n");
        builder.Message("1", "b", "Subject: second\r\n\r\nbody\r\n");
        builder.Message("2", "c", "Subject: third\n\nsent\n");
        builder.Build();
    }

    void ConvertAs(FileFormat format) {
        output.format = format;
        ASSERT_EQ(Convert(), "");
        std::filesystem::permissions(outDir, std::filesystem::perms::all);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(outDir)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
        }
    }

    // doveadm with our own configuration and the mail where `location` says.
    std::string Doveadm(const std::string& location, const std::string& arguments) {
        const std::string user = asRoot_ ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        const auto [status, out] = Output(user + "env USER=quill HOME=" + Quoted(dir / "dovecot") + " " +
                                          kDoveadm + " -c " + Quoted(dir / "dovecot/dovecot.conf") + " -o " +
                                          Quoted("mail_location=" + location) + " " + arguments);
        EXPECT_EQ(status, 0) << out;
        return out;
    }

    bool asRoot_ = false;
};

TEST_F(MailReaderTest, DovecotReadsTheMaildirsWithTheirMessagesSeen) {
    ConvertAs(FileFormat::Maildir);
    const std::string location =
        "maildir:" + outDir + ":LAYOUT=fs:INDEX=MEMORY:CONTROL=" + dir / "dovecot/control";
    EXPECT_THAT(Doveadm(location, "mailbox list"),
                testing::AllOf(testing::HasSubstr("Archive 2009\n"), testing::HasSubstr("Sent Items\n")));
    EXPECT_EQ(
        Doveadm(location, "fetch 'flags hdr.subject' mailbox 'Archive 2009' all"),
        "flags: \\Seen \\Recent\nhdr.subject: first\n\x0c\nflags: \\Seen \\Recent\nhdr.subject: second\n");
    EXPECT_EQ(Doveadm(location, "fetch 'body' mailbox 'Sent Items' all"), "body:\nsent\n");
}

TEST_F(MailReaderTest, DovecotReadsTheMboxesMessageByMessage) {
    ConvertAs(FileFormat::Mbox);
    const std::string location = "mbox:" + outDir + ":INBOX=" + dir / "dovecot/inbox" + ":INDEX=MEMORY";
    // Dovecot leaves the quoting of "From " lines in place, as mboxo readers do.
    EXPECT_EQ(Doveadm(location, "fetch 'hdr.subject body' mailbox 'Archive 2009.mbox' all"),
              "hdr.subject: first\nbody:\n>From me to you\n\x0c\nhdr.subject: second\nbody:\nbody\n");
    EXPECT_EQ(Doveadm(location, "fetch 'hdr.subject' mailbox 'Sent Items.mbox' all"), "hdr.subject: third\n");
}

}  // namespace
}  // namespace qb
