// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "cli/WindowsConsole.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "store/Utf16.h"

namespace qb {

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 code units");
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring_view argument(argv[i]);
        arguments.push_back(
            Utf8FromUtf16(reinterpret_cast<const char16_t*>(argument.data()), argument.size()));
    }
    return arguments;
}

WindowsConsole::WindowsConsole() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);

    // GetConsoleMode succeeds only on a console (not on a file, a pipe or NUL).
    DWORD outMode = 0;
    DWORD mode = 0;
    const bool outIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &outMode) != 0;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const bool errIsConsole = GetConsoleMode(err, &mode) != 0;
    if (outIsConsole || errIsConsole) {
        // Names and subjects are UTF-8; the console shows them as such.
        oldOutputCodePage_ = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
    if (!errIsConsole) return;
    oldErrMode_ = mode;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) {
        errIsTerminal_ = true;
    } else if (SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        errModeChanged_ = true;
        errIsTerminal_ = true;
    }
    // Without escape sequences (before Windows 10) the display would show
    // them as text: there is none then.
}

WindowsConsole::~WindowsConsole() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (errModeChanged_) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), oldErrMode_);
    if (oldOutputCodePage_ != 0) SetConsoleOutputCP(oldOutputCodePage_);
}

}  // namespace qb
