// SPDX-License-Identifier: GPL-3.0-or-later
// What the assistant makes of a person's choice (the console tool's job
// for it), and the words it says at the end of a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assistant/AssistantSettings.h"
#include "assistant/DestinationChoice.h"
#include "assistant/PlainWords.h"
#include "assistant/RunOutcome.h"
#include "job/WriterJobs.h"

namespace qb {
namespace {

using testing::HasSubstr;
using testing::Not;

// Fills in one choice for each kind of destination and checks the job made from it: the
// destination text, the format and the settings that are the same for all of them.
TEST(DestinationChoiceTest, EachKindIsTheConsoleToolsJobForTheSameChoice) {
    const FoundStore store{"/media/anna/STICK/IM/Identities/{8A3C}/Message Store", "{8A3C}"};
    struct Case {
        const char* what;
        DestinationChoice choice;
        std::string destination;
        FileFormat format;
    };
    DestinationChoice gmail;
    gmail.kind = DestinationKind::Gmail;
    // Server and port hold leftovers on purpose. The expected address has imap.gmail.com:993, so
    // for Gmail both fields are passed over.
    gmail.server = "typed before, not Gmail's";
    gmail.port = 143;
    // The spaces around the address are dropped and its @ becomes %40, since a bare @ in the
    // destination separates the user from the host.
    gmail.user = " anna@gmail.com ";
    DestinationChoice imap;
    imap.kind = DestinationKind::OtherImap;
    imap.server = "mail.example.org";
    imap.port = 10993;
    imap.user = "anna";
    // The slashes at both ends go and the space is encoded, so "/Old mail/IncrediMail/" ends up as
    // "/Old%20mail/IncrediMail" after the port.
    imap.prefix = "/Old mail/IncrediMail/";
    imap.caFile = "/home/anna/ca.pem";
    DestinationChoice folder;
    // Unlike the user name, the folder keeps its trailing space: a folder's name may really end in
    // one, and trimming would point to another folder.
    folder.folder = "/home/anna/Mail ";
    folder.format = FileFormat::Maildir;
    DestinationChoice apple;
    apple.kind = DestinationKind::AppleMail;
    apple.folder = "/home/anna/For Apple Mail";
    apple.format = FileFormat::Eml;  // from an earlier choice of a folder's format
    DestinationChoice thunderbird;
    thunderbird.kind = DestinationKind::Thunderbird;
    // Made from a profile's name and path. Only the path shows up in the destination, behind
    // "thunderbird:".
    thunderbird.thunderbirdDestination =
        ThunderbirdDestination({"default", "/home/anna/.thunderbird/x.default"});
    const Case cases[] = {
        {"Gmail", gmail, "imaps://anna%40gmail.com@imap.gmail.com:993/IncrediMail", FileFormat::Eml},
        {"IMAP", imap, "imaps://anna@mail.example.org:10993/Old%20mail/IncrediMail", FileFormat::Eml},
        {"a folder", folder, "/home/anna/Mail ", FileFormat::Maildir},
        {"Apple Mail", apple, "/home/anna/For Apple Mail", FileFormat::Mbox},
        {"Thunderbird", thunderbird, "thunderbird:/home/anna/.thunderbird/x.default", FileFormat::Eml},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument says whether a password was typed. With it true, each of these
        // choices is complete.
        EXPECT_EQ(ChoiceProblem(c.choice, true), std::nullopt);
        // The pause of 7 ms is an unusual value, so finding it in the request shows that it came
        // from this argument and not from a default.
        const JobRequest request = RequestFor(store, c.choice, std::chrono::milliseconds(7));
        ASSERT_EQ(request.stores.size(), 1u);
        EXPECT_EQ(request.stores[0].path, store.path);
        EXPECT_EQ(request.destination, c.destination);
        EXPECT_EQ(request.output.format, c.format);
        EXPECT_EQ(request.output.jobs, DefaultWriterJobs()) << "the console tool's speed";
        EXPECT_EQ(request.pause, std::chrono::milliseconds(7));
        EXPECT_EQ(request.verify, VerifyMode::AfterRun);
        EXPECT_FALSE(request.list);
    }
    // The certificate file and the number of connections travel in the upload part of the request,
    // not in the destination text, so they are checked apart from the table.
    EXPECT_EQ(RequestFor(store, imap, {}).upload.caFile, "/home/anna/ca.pem");
    EXPECT_EQ(RequestFor(store, imap, {}).upload.connections, 4);
}

// Starts from an IMAP choice that lacks nothing but the password. Each copy then spoils one field,
// so the sentence returned can be put down to that field.
TEST(DestinationChoiceTest, WhatIsMissingIsSaidInWordsThatSayWhatToDo) {
    DestinationChoice imap;
    imap.kind = DestinationKind::OtherImap;
    imap.server = "mail.example.org";
    imap.user = "anna";
    const auto problem = [](DestinationChoice choice, bool password) {
        // A choice without a problem becomes "", so a sentence that fails to come shows up as a
        // failed match instead of an access to an empty optional.
        return ChoiceProblem(choice, password).value_or("");
    };
    EXPECT_THAT(problem(imap, false), HasSubstr("Type the password"));
    DestinationChoice noServer = imap;
    // Spaces alone count as no server at all.
    noServer.server = "  ";
    EXPECT_THAT(problem(noServer, true), HasSubstr("Name the server"));
    DestinationChoice badPort = imap;
    // Zero lies just below the range of ports, and the sentence has to name the whole range, 1 to
    // 65535.
    badPort.port = 0;
    EXPECT_THAT(problem(badPort, true), HasSubstr("1 to 65535"));
    DestinationChoice noUser = imap;
    noUser.user = "";
    EXPECT_THAT(problem(noUser, true), HasSubstr("user name"));
    // Copied from the choice without a user, so its address is empty too. The same gap is worded
    // differently for Gmail, which asks for the address and later for an app password.
    DestinationChoice gmail = noUser;
    gmail.kind = DestinationKind::Gmail;
    EXPECT_THAT(problem(gmail, true), HasSubstr("Gmail address"));
    gmail.user = "anna@gmail.com";
    EXPECT_THAT(problem(gmail, false), HasSubstr("app password"));
    // A choice starts out as a folder with no path. Once the path is set it is complete even
    // without a password, because a folder needs none.
    DestinationChoice folder;
    EXPECT_THAT(problem(folder, false), HasSubstr("Name the folder"));
    folder.folder = "/x";
    EXPECT_EQ(ChoiceProblem(folder, false), std::nullopt);
}

// A password can come from three sources: typed, the environment or a hidden prompt. For the
// window only the first may answer, so the other two must return nothing when asked.
TEST(WindowSecretsTest, OnlyThePasswordTypedIsSentNeverOneFromTheEnvironmentOrATerminal) {
    const SecretSources sources = WindowSecrets("typed secret");
    EXPECT_EQ(sources.typed(), "typed secret");
    EXPECT_EQ(sources.environment("QUILLBRIDGE_IMAP_PASSWORD"), std::nullopt);
    EXPECT_EQ(sources.environment("QUILLBRIDGE_IMAP_OAUTH2_TOKEN"), std::nullopt);
    EXPECT_EQ(sources.askHidden("Password: "), std::nullopt);
    // An empty field counts as no password, not as a password of no characters.
    EXPECT_EQ(WindowSecrets("").typed(), std::nullopt);
}

TEST(PlainWordsTest, AnErrorThatEndsARunSaysWhatToDoNextAndNeverException) {
    // Each case pairs an error as it was raised with a piece of the advice expected. The first two
    // are both refused logins and differ in advice by kind: Gmail users are pointed to an app
    // password, others to their user name and password.
    const struct {
        std::string error;
        DestinationKind kind;
        const char* next;
    } cases[] = {
        {"The server imap.gmail.com refused the login of anna@gmail.com: [AUTHENTICATIONFAILED] Invalid "
         "credentials",
         DestinationKind::Gmail, "app password"},
        {"The server mail.example.org refused the login of anna: [AUTHENTICATIONFAILED] Authentication "
         "failed.",
         DestinationKind::OtherImap, "Check the user name and the password"},
        {"The certificate of localhost is not trusted (SSL certificate problem: self-signed certificate); "
         "nothing was uploaded",
         DestinationKind::OtherImap, "Certificate authority file"},
        {"No connection to mail.example.org:993 (Couldn't connect to server)", DestinationKind::OtherImap,
         "Check the internet connection"},
        {"Stream write error", DestinationKind::Folder, "Free some space"},
        {"Unable to create the folder \"/media/cdrom/Mail\"", DestinationKind::Folder,
         "that you can write to"},
        {"sqlIncrMDB : database disk image is malformed", DestinationKind::Folder, "Copy the"},
        {"std::exception", DestinationKind::Folder, "Run the assistant again"},
        {"", DestinationKind::Folder, "Run the assistant again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const PlainFailure failure = PlainFailureOf(c.error, c.kind);
        EXPECT_THAT(failure.next, HasSubstr(c.next));
        // Both halves are joined, so a single check covers everything the person gets to read.
        EXPECT_THAT(failure.what + failure.next, Not(HasSubstr("xception")));
        EXPECT_THAT(failure.what, Not(HasSubstr("sqlIncrMDB")));
        // Holds for the empty error as well: even when nothing is known about the cause, the
        // person is told something.
        EXPECT_FALSE(failure.what.empty());
    }
}

// A report of one store's run into mailboxes of `written`/`rows` messages.
RunReport ReportOf(std::vector<std::pair<int, int>> mailboxes, RunAccount::Ending ending,
                   std::optional<std::int32_t> verified = std::nullopt) {
    RunReport report;
    // The last field is the verification. It stays empty unless the caller passes a number, which
    // stands for a run that was not verified.
    report.runs.push_back({"/s", "/d", {}, std::nullopt});
    if (verified) {
        // All of them found intact, in one mailbox.
        Verification verification;
        verification.mailboxes.push_back({"Box 1", *verified, *verified, {}});
        report.runs.back().verification = verification;
    }
    // A reference into the vector's last element. Adding another run after this line could move
    // the elements and leave it dangling.
    RunAccount& account = report.runs.back().account;
    int total = 0;
    for (const auto& [written, rows] : mailboxes) total += rows;
    // The total over all mailboxes is announced before the first row, so it counts the rows that
    // are never delivered too.
    account.Rows(total);
    int box = 0;
    for (const auto& [written, rows] : mailboxes) {
        const std::string name = "Box " + std::to_string(++box);
        for (int n = 1; n <= rows; ++n) {
            account.Row(name);
            account.Read(name, 10);
            // The first `written` messages of a mailbox are delivered and the rest are only read.
            // With {2, 3}, messages 1 and 2 arrive and message 3 does not.
            if (n <= written) account.Delivered(name, n, "s", Delivery{});
        }
    }
    account.End(ending, ending == RunAccount::Ending::Failed ? "Stream write error" : "");
    return report;
}

// Takes the ending of a run from the report, the error if there was one, the choice and the
// expected total, and checks the sentences made from them.
TEST(RunOutcomeTest, TheLastStepSaysHowTheRunEndedAndHowMuchArrived) {
    DestinationChoice folder;
    folder.folder = "/home/anna/Mail";
    folder.verify = false;
    RunOutcome done = OutcomeOf(ReportOf({{3, 3}, {2, 2}}, RunAccount::Ending::Completed), {}, folder, 5);
    EXPECT_EQ(done.heading, "Done");
    // The whole sentence is compared here. As verifying was turned off, nothing about it may be
    // added.
    EXPECT_EQ(done.result, "5 of 5 messages were written into /home/anna/Mail.");
    EXPECT_FALSE(done.failure);

    folder.verify = true;
    // Verifying was asked for but the report holds no verification, so the result has to say so.
    // The next call adds one for three messages and gets "3 of 3 verified".
    done = OutcomeOf(ReportOf({{3, 3}}, RunAccount::Ending::Completed), {}, folder, 3);
    EXPECT_THAT(done.result, HasSubstr("They were not verified")) << "no check is claimed that did not run";
    done = OutcomeOf(ReportOf({{3, 3}}, RunAccount::Ending::Completed, 3), {}, folder, 3);
    EXPECT_THAT(done.result, HasSubstr("3 of 3 verified"));

    // Two of three and none of four arrived, so the sentence counts 2 of 7 over both mailboxes.
    const RunOutcome stopped =
        OutcomeOf(ReportOf({{2, 3}, {0, 4}}, RunAccount::Ending::Stopped), {}, folder, 7);
    EXPECT_EQ(stopped.heading, "Stopped");
    EXPECT_THAT(stopped.result, HasSubstr("Stopped: 2 of 7 messages were written into /home/anna/Mail"));
    EXPECT_THAT(stopped.result, HasSubstr("start the assistant again"));

    // The same mailbox rows with a failed ending also need a `failure`, whose advice is chosen
    // from the error text passed in.
    const RunOutcome failed =
        OutcomeOf(ReportOf({{1, 3}}, RunAccount::Ending::Failed), {"Stream write error"}, folder, 3);
    EXPECT_EQ(failed.heading, "Something went wrong");
    EXPECT_THAT(failed.result, HasSubstr("1 of 3 messages were written"));
    ASSERT_TRUE(failed.failure);
    EXPECT_THAT(failed.failure->next, HasSubstr("Free some space"));

    // A report without a single run, as when everything ended before the first store. The total
    // then comes from the last argument alone, and the heading is still "Stopped".
    const RunOutcome before = OutcomeOf(RunReport{}, {}, folder, 9);
    EXPECT_EQ(before.heading, "Stopped");
    EXPECT_THAT(before.result, HasSubstr("0 of 9 messages"));

    // No profile is set here, as only the hint is checked: it depends on the kind of destination.
    DestinationChoice thunderbird;
    thunderbird.kind = DestinationKind::Thunderbird;
    EXPECT_EQ(OutcomeOf(ReportOf({{1, 1}}, RunAccount::Ending::Completed), {}, thunderbird, 1).hint,
              "Start Thunderbird and look under Local Folders > IncrediMail.");
}

}  // namespace
}  // namespace qb
