// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/DestinationChoice.h"

#include "job/ImapTarget.h"
#include "job/WriterJobs.h"

namespace qb {
namespace {

// Judges the choice made in the second step and turns it into a job. ChoiceProblem has to come
// first: RequestFor checks nothing itself. For an account both build the address with AccountUrl,
// so the text that was checked is the text the job gets.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Takes spaces and tabs off both ends: in " ann " the first kept character is at 1 and the last at
// 3, so substr(1, 3) gives "ann".
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string AccountUrl(const DestinationChoice& choice) {
    ImapUrl url;
    url.tls = true;
    url.user = Trimmed(choice.user);
    const bool gmail = choice.kind == DestinationKind::Gmail;
    url.host = gmail ? kGmailServer : Trimmed(choice.server);
    url.port = gmail ? kImapsPort : choice.port;
    // Slashes at either end are dropped below: "/IncrediMail/" becomes "IncrediMail", and "/"
    // becomes empty. Slashes inside stay.
    url.prefix = choice.prefix;
    while (!url.prefix.empty() && url.prefix.back() == '/') url.prefix.pop_back();
    while (!url.prefix.empty() && url.prefix.front() == '/') url.prefix.erase(0, 1);
    return ImapUrlText(url);
}

}  // namespace

std::string ThunderbirdDestination(const ThunderbirdProfile& profile) {
    return "thunderbird:" + profile.directory;
}

bool IsAccount(DestinationKind kind) {
    return kind == DestinationKind::Gmail || kind == DestinationKind::OtherImap;
}

// Reports one problem at a time. Thunderbird and the file kinds need only a place and return from
// the switch; the two account kinds leave it for the checks they share.
std::optional<std::string> ChoiceProblem(const DestinationChoice& choice, bool passwordGiven) {
    switch (choice.kind) {
        case DestinationKind::Thunderbird:
            if (choice.thunderbirdDestination.empty())
                return "Choose the Thunderbird profile to put the mail into.";
            return std::nullopt;
        case DestinationKind::AppleMail:
        case DestinationKind::Folder:
            if (Blank(choice.folder)) return "Name the folder that the mail should go into.";
            return std::nullopt;
        case DestinationKind::Gmail:
        case DestinationKind::OtherImap:
            break;
    }
    if (choice.kind == DestinationKind::OtherImap && Blank(choice.server))
        return "Name the server of the mail account, such as imap.example.com.";
    // The page hands over port 0 when the field holds no number, so that case ends here too.
    if (choice.port < 1 || choice.port > 65535)
        return "The port is a number from 1 to 65535; most servers use 993.";
    if (Blank(choice.user)) {
        return choice.kind == DestinationKind::Gmail ? "Type your Gmail address as the user name."
                                                     : "Type the user name of the mail account.";
    }
    if (!passwordGiven) {
        return choice.kind == DestinationKind::Gmail
                   ? "Type the app password that Google made for Quillbridge."
                   : "Type the password of the mail account.";
    }
    // Checked last, when each needed part is there, so the more helpful messages above come first.
    if (const auto problem = ImapUrlProblem(AccountUrl(choice))) return *problem;
    return std::nullopt;
}

JobRequest RequestFor(const FoundStore& store, const DestinationChoice& choice,
                      std::chrono::milliseconds pause) {
    JobRequest request;
    request.stores = {store};
    request.pause = pause;
    request.verify = choice.verify ? VerifyMode::AfterRun : VerifyMode::Off;
    request.output.jobs = DefaultWriterJobs();
    switch (choice.kind) {
        case DestinationKind::Thunderbird:
            request.destination = choice.thunderbirdDestination;
            break;
        case DestinationKind::AppleMail:
            request.destination = choice.folder;
            // The format in the choice is passed over: the page hides that box for Apple Mail, but
            // it still holds a value.
            request.output.format = FileFormat::Mbox;
            break;
        case DestinationKind::Folder:
            request.destination = choice.folder;
            request.output.format = choice.format;
            break;
        case DestinationKind::Gmail:
        case DestinationKind::OtherImap:
            request.destination = AccountUrl(choice);
            request.upload.caFile = choice.caFile;
            break;
    }
    return request;
}

}  // namespace qb
