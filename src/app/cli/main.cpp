// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>

#include "cli/CliMain.h"

#ifdef _WIN32
#include <vector>

#include "cli/WindowsConsole.h"

// Windows hands the arguments over in UTF-16; the tool works in UTF-8.
int wmain(int argc, wchar_t** argv) {
    const std::vector<std::string> arguments = qb::Utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    const qb::WindowsConsole console;
    return qb::RunCli(argc, pointers.data(), std::cout, std::cerr, console.ErrIsTerminal());
}
#else
#include <unistd.h>

int main(int argc, char** argv) {
    return qb::RunCli(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
#endif
