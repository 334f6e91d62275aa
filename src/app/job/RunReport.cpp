// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/RunReport.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/Error.h"
#include "common/Utf8Text.h"
#include "files/FileSystem.h"

namespace qb {
namespace {

using json = nlohmann::ordered_json;

// Turns the report of one invocation into JSON text and writes it to a file. WriteReport calls
// ReportJson, which has StoreRunJson build an object for each store, and that has MailboxJson
// build one for each mailbox. The JSON type keeps keys in the order they are inserted, so the
// order in these initializers is the order in the file. Names, paths, subjects and error texts
// pass through AsUtf8, because dump throws on a string that is not valid UTF-8.
const char* EndingName(RunAccount::Ending ending) {
    switch (ending) {
        case RunAccount::Ending::Completed:
            return "completed";
        case RunAccount::Ending::Stopped:
            return "stopped";
        case RunAccount::Ending::ErrorNotice:
            return "error notice";
        case RunAccount::Ending::Failed:
            return "error";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new enumerator is not handled.
    return "error";
}

json Ended(const RunAccount& account) {
    json ended = {{"how", EndingName(account.HowItEnded())}};
    if (!account.EndingMessage().empty()) ended["message"] = AsUtf8(account.EndingMessage());
    return ended;
}

json Messages(const std::vector<RunAccount::Unreadable>& messages) {
    // Made an array explicitly: a default json is null, and an empty list would then be written as
    // null instead of [].
    json list = json::array();
    for (const auto& message : messages) {
        list.push_back(
            {{"row", message.row}, {"subject", AsUtf8(message.subject)}, {"error", AsUtf8(message.error)}});
    }
    return list;
}

// What reading the mailbox back found: its messages found intact and each
// one that was not, by its number.
void AddVerification(json& result, const MailboxVerification* verified) {
    // Stays empty when there is no verification entry for the mailbox, which then reports 0
    // verified. Both keys are thus present for each mailbox of a verified run.
    json failures = json::array();
    if (verified) {
        for (const MessageProblem& problem : verified->problems) {
            failures.push_back({{"message", problem.number},
                                {"subject", AsUtf8(problem.subject)},
                                {"problem", ProblemName(problem.kind)}});
        }
    }
    result["verified"] = verified ? verified->intact : 0;
    result["verificationFailures"] = failures;
}

json MailboxJson(const RunAccount::Mailbox& mailbox, const StoreRun& run, bool verifyOnly) {
    json missing = json::array();
    for (const auto& attachment : mailbox.missingAttachments) {
        missing.push_back({{"message", attachment.message}, {"name", AsUtf8(attachment.name)}});
    }
    json result = {{"name", AsUtf8(mailbox.name)},
                   {"rows", mailbox.rows},
                   {"written", mailbox.written},
                   {"bytes", mailbox.bytes},
                   {"withAttachments", mailbox.withAttachments},
                   {"unreadable", Messages(mailbox.unreadable)},
                   {"missingAttachments", missing}};
    // A verification alone wrote nothing.
    if (verifyOnly) result.erase("written");
    // "refused" and "skipped" appear only when there is something to tell, while "unreadable" and
    // "missingAttachments" are present even when empty.
    if (!mailbox.refused.empty()) result["refused"] = Messages(mailbox.refused);
    if (!mailbox.skipped.empty()) result["skipped"] = AsUtf8(mailbox.skipped);
    // Looked up by the name as the account holds it, not by its AsUtf8 form.
    if (run.verification) AddVerification(result, run.verification->Of(mailbox.name));
    return result;
}

json StoreRunJson(const StoreRun& run, bool verifyOnly) {
    const RunAccount& account = run.account;
    json mailboxes = json::array();
    for (const auto& mailbox : account.Mailboxes())
        mailboxes.push_back(MailboxJson(mailbox, run, verifyOnly));
    json unsafe = json::array();
    for (const auto& name : account.UnsafeNames()) unsafe.push_back(AsUtf8(name));
    json result = {{"store", AsUtf8(run.storeDirectory)},
                   {"destination", AsUtf8(run.destination)},
                   {"ended", Ended(account)},
                   {"rows", account.Total()},
                   {"written", account.Written()},
                   {"rowsWithoutMailbox", account.RowsWithoutMailbox()},
                   {"rowsNotReached", account.RowsNotReached()},
                   {"mailboxes", mailboxes},
                   {"unsafeMailboxNames", unsafe}};
    if (verifyOnly) result.erase("written");
    if (run.verification) {
        result["verification"] = {{"messages", run.verification->Expected()},
                                  {"verified", run.verification->Intact()}};
    }
    return result;
}

}  // namespace

std::string UtcTimestamp(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    // floor rounds down before 1970 too, so the time of day is never negative. 90061.7 seconds
    // after the epoch become 90061: day 1 and 3661 seconds over, written "1970-01-02T01:01:01Z".
    const auto seconds = floor<std::chrono::seconds>(moment);
    const auto day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss time(seconds - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long>(time.seconds().count()));
    return text;
}

std::string ReportJson(const RunReport& report) {
    json runs = json::array();
    // Also the result when there are no runs. Once another ending has replaced it, later stores no
    // longer change it: completed, stopped, error gives "stopped".
    json ended = {{"how", "completed"}};
    for (const StoreRun& run : report.runs) {
        runs.push_back(StoreRunJson(run, report.verifyOnly));
        // The invocation ended as the first store that did not complete.
        if (ended["how"] == "completed") ended = Ended(run.account);
    }
    // "ended" is a time here, but in each store it is the object that says how the run ended; for
    // the whole invocation that object is "result".
    const json document = {{"tool", report.tool},
                           {"version", report.version},
                           {"format", report.format},
                           {"verifyOnly", report.verifyOnly},
                           {"destination", AsUtf8(report.destination)},
                           {"started", UtcTimestamp(report.started)},
                           {"ended", UtcTimestamp(report.ended)},
                           {"result", ended},
                           {"stores", runs}};
    return document.dump(2) + "\n";
}

void WriteReport(const std::string& path, const RunReport& report, FileSystem& files) {
    // The whole text is built before WriteWhole is entered, so a report that cannot be serialized
    // throws before this call touches a file. The ".writing" name lies in the same folder as the
    // report.
    files.WriteWhole(path + ".writing", path, ReportJson(report));
}

}  // namespace qb
