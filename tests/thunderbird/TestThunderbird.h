// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace qb::test {

// The real Thunderbird in a HOME of the test's own (tests/thunderbird/
// thunderbird-profile): the profile Thunderbird makes itself at its first
// start, with Local Folders made by its own code. Each call that reads or
// changes the profile starts Thunderbird headless and quits it again.
class TestThunderbird {
public:
    struct Options {
        bool maildir = false;
        // A folder of Local Folders that the user made, with a message in it.
        std::string foreignFolder;
    };
    explicit TestThunderbird(const Options& options);

    const std::string& Home() const { return home_; }
    const std::string& Profile() const { return profile_; }
    std::string LocalFolders() const { return profile_ + "/Mail/Local Folders"; }

    // A message as Thunderbird reads it: its bytes as its store streams them,
    // whether it shows as read, and its attachments as its MIME parser
    // decodes them (name and bytes).
    struct Message {
        bool read = false;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> attachments;
    };
    struct Folder {
        std::string path;  // the names from Local Folders down, joined by "/"
        std::vector<Message> messages;
    };
    // Every folder of Local Folders, with the indexes rebuilt that are
    // missing.
    std::vector<Folder> Folders() const;
    static const Folder* Find(const std::vector<Folder>& folders, const std::string& path);

    // As a user would in Thunderbird: the folder's first message marked
    // unread, its second deleted.
    void ChangeAsUser(const std::string& folderPath) const;

    // Thunderbird open on the profile while the object lives.
    class Open {
    public:
        explicit Open(const TestThunderbird& thunderbird);
        ~Open();
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;
        // Ends it as a crash would: its lock link stays behind.
        void Kill();

    private:
        void End(const char* how);
        TempDir dir_;
        FILE* control_ = nullptr;
    };

private:
    TempDir dir_;
    std::string home_;
    std::string profile_;
};

// The console tool itself, run with HOME set to `home`: its exit status and
// what it wrote to standard output and error.
struct ToolRun {
    int status = -1;
    std::string output;
};
ToolRun RunToolWithHome(const std::string& home, const std::vector<std::string>& arguments);

}  // namespace qb::test
