// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Other processes for the tests on Windows, where there is no fork: the real
// console tool, and a process that holds a file open.

#include <string>
#include <vector>

namespace qb::test {

// The path of a program in the folder of the running test program, where
// the build puts every program.
std::string SiblingProgram(const std::string& fileName);

struct ProgramResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the program with the arguments (UTF-8, each quoted as the command
// line's parser wants it), its standard input empty, until it ends.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// For as long as it lives, another process (quillbridge-holdfile) holds the
// existing file open without sharing, as a mail program would. Throws when
// that process cannot open the file.
class FileHeldElsewhere {
public:
    explicit FileHeldElsewhere(const std::string& path);
    ~FileHeldElsewhere();
    FileHeldElsewhere(const FileHeldElsewhere&) = delete;
    FileHeldElsewhere& operator=(const FileHeldElsewhere&) = delete;

private:
    void Release() noexcept;
    void* process_ = nullptr;  // HANDLEs
    void* input_ = nullptr;
};

}  // namespace qb::test
