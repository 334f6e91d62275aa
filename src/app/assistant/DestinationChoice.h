// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "find/StoreFinder.h"
#include "find/ThunderbirdProfiles.h"
#include "job/ConversionJob.h"
#include "output/FileOutput.h"

namespace qb {

// The kinds of place the assistant takes mail to.
enum class DestinationKind {
    Thunderbird,  // a Thunderbird profile's Local Folders
    Gmail,        // a Gmail account, over IMAP
    OtherImap,    // any other IMAP account
    AppleMail,    // mbox files, which Apple Mail imports
    Folder,       // a folder of .eml files, mbox files or Maildirs
};

inline constexpr const char* kGmailServer = "imap.gmail.com";
inline constexpr int kImapsPort = 993;

// What a person chose in the assistant's second step. The password is not
// part of it: it goes to the run alone (SecretSources::typed).
struct DestinationChoice {
    DestinationKind kind = DestinationKind::Folder;
    std::string folder;                   // AppleMail and Folder
    FileFormat format = FileFormat::Eml;  // Folder
    std::string thunderbirdDestination;   // Thunderbird: the job's destination text
    // Gmail and OtherImap; Gmail's server and port are always Gmail's.
    std::string server;
    int port = kImapsPort;
    std::string user;
    std::string prefix = "IncrediMail";
    std::string caFile;  // optional
    bool verify = true;
};

// The job's destination for the profile, as the console tool takes it:
// "thunderbird:" and the profile folder.
std::string ThunderbirdDestination(const ThunderbirdProfile& profile);

// Whether the kind puts the mail into an IMAP account.
bool IsAccount(DestinationKind kind);

// What is missing or wrong in the choice, in words a person acts on;
// nothing when it can be carried out. `passwordGiven` tells whether a
// password was typed (the accounts need one).
std::optional<std::string> ChoiceProblem(const DestinationChoice& choice, bool passwordGiven);

// The job that carries the choice out for one store: the console tool's
// run for the same choice (its default writer jobs for files, its default
// connections and journal for an account), paced by `pause`.
JobRequest RequestFor(const FoundStore& store, const DestinationChoice& choice,
                      std::chrono::milliseconds pause);

}  // namespace qb
