// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/PlainWords.h"

#include <algorithm>
#include <cctype>

namespace qb {
namespace {

// Turns error texts and failed store searches into sentences a person can act on. The advice is
// chosen by looking for fragments within the error's text, not by an error type, so a changed
// wording of an error can change the advice given. PlainFailureOf builds its first half with
// Presentable and its second from a chain of tests, while the two store texts are put together
// directly. The strings are UTF-8, with curly quotation marks written as byte escapes.
std::string Quoted(const std::string& text) { return "\xe2\x80\x9c" + text + "\xe2\x80\x9d"; }

// Lowers only `text`, so `part` has to be given in lower case or it is never found. The cast to
// unsigned char keeps bytes above 127, as in UTF-8 names, valid for tolower.
bool Holds(const std::string& text, const char* part) {
    const std::string lower = [&] {
        std::string copy = text;
        std::transform(copy.begin(), copy.end(), copy.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return copy;
    }();
    return lower.find(part) != std::string::npos;
}

// The database's name, as the store's errors begin ("sqlIncrMDB : "), means
// nothing to a person.
std::string WithoutConnectionName(std::string text) {
    // rfind from position 0 matches only at the very start: "sqlIncrMDB : no such table" becomes
    // "no such table", while the same words further on stay.
    const std::string prefix = "sqlIncrMDB : ";
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

// Errors of another kind than the program's own carry their type's words.
std::string Presentable(const std::string& error) {
    // The empty test also keeps back() below from being called on an empty error.
    if (error.empty() || Holds(error, "exception")) return "Quillbridge met an error it did not expect";
    std::string text = WithoutConnectionName(error);
    if (text.back() != '.') text += '.';
    return text;
}

// Shared by UnreadableStoreText and PlainFailureOf, so that a damaged store gets the same advice
// before a run and during one.
constexpr const char* kCopyAgain =
    "Copy the \xe2\x80\x9cMessage Store\xe2\x80\x9d folder from the old PC again (with IncrediMail closed) "
    "and choose the copy.";

}  // namespace

// An empty folder is answered first, whatever `kind` says; after that, anything but Missing gets
// the text for a folder without a store.
std::string NoStoreText(const std::string& folder, StoreSearch::Kind kind) {
    if (folder.empty()) return "Name the folder that holds your IncrediMail mail.";
    if (kind == StoreSearch::Kind::Missing)
        return "There is no folder " + Quoted(folder) +
               ". Check the name, or use Choose folder... to find it.";
    return Quoted(folder) +
           " holds no IncrediMail mail: there is no Containers.db in it, and no \xe2\x80\x9cMessage "
           "Store\xe2\x80\x9d folder below it. Choose the \xe2\x80\x9cMessage Store\xe2\x80\x9d folder, or "
           "the "
           "\xe2\x80\x9cIM\xe2\x80\x9d folder copied from the old PC.";
}

std::string UnreadableStoreText(const std::string& error) {
    // These fragments point at the file's content or its tables, so the text calls the database
    // damaged or foreign; other errors only say that it cannot be read. Both quote the error
    // without its prefix.
    if (Holds(error, "not a database") || Holds(error, "malformed") || Holds(error, "no such table") ||
        Holds(error, "no such column")) {
        return "This store's database, Containers.db, is damaged or is not IncrediMail's (" +
               WithoutConnectionName(error) + "). " + kCopyAgain;
    }
    return "Quillbridge cannot read this store's database, Containers.db (" + WithoutConnectionName(error) +
           "). " + kCopyAgain;
}

// The first matching branch wins, so the order matters: "sqlIncrMDB : disk I/O error" gets the
// advice about the store, because that test comes before the one for "disk". The tests read the
// raw `error`, not `failure.what`, from which the prefix is already gone. An error whose text
// Presentable replaced can therefore still get fitting advice.
PlainFailure PlainFailureOf(const std::string& error, DestinationKind kind) {
    PlainFailure failure{Presentable(error), ""};
    if (Holds(error, "refused the login") || Holds(error, "authenticationfailed")) {
        failure.next =
            kind == DestinationKind::Gmail
                ? "Check your Gmail address, and use an app password made for Quillbridge (see Google's "
                  "help on app passwords), not your usual Google password. Then close the assistant, "
                  "start it again and type them once more."
                : "Check the user name and the password, then close the assistant, start it again and "
                  "type them once more.";
    } else if (Holds(error, "certificate")) {
        // The literal is split before "Certificate" because C is a hexadecimal digit and would
        // otherwise be read as part of the \x9c escape.
        failure.next =
            "Nothing was sent. For a server of your own, name the file of its certificate authority as "
            "\xe2\x80\x9c"
            "Certificate authority file\xe2\x80\x9d in the second step; else check the server's name.";
    } else if (Holds(error, "no connection") || Holds(error, "was lost") ||
               Holds(error, "closed the connection") || Holds(error, "resolve") ||
               Holds(error, "takes nothing more")) {
        failure.next =
            "Check the internet connection and the server's name and port, then run the assistant again with "
            "the same choices: what the server already has is not sent twice.";
    } else if (Holds(error, "sqlincrmdb") || Holds(error, "database") || Holds(error, "message position") ||
               Holds(error, "stream read error")) {
        failure.next = std::string("The store could not be read to its end. ") + kCopyAgain;
    } else if (Holds(error, "no space") || Holds(error, "stream write error") || Holds(error, "disk")) {
        failure.next =
            "The disk may be full, or the folder may not take new files. Free some space, or choose another "
            "destination folder, and run the assistant again.";
    } else if (Holds(error, "unable to create")) {
        failure.next = "Choose a destination folder that you can write to, and run the assistant again.";
    } else if (Holds(error, "in use by another run")) {
        failure.next = "Another Quillbridge is uploading this store right now: wait until it has finished.";
    } else {
        // Anything unrecognised, an empty error included, ends here, so `next` is filled on every
        // path.
        failure.next =
            "Run the assistant again with the same choices. If the same happens again, save the report "
            "(Save report...) and send it to whoever gave you Quillbridge.";
    }
    return failure;
}

}  // namespace qb
