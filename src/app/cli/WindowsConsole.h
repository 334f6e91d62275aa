// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace qb {

// The command line's arguments as UTF-8, from the wide ones that Windows
// passes to wmain.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);

// Sets up the Windows console for the tool while it lives: standard output
// in binary mode (event lines end in LF, as on every system); on a console,
// UTF-8 output and escape sequences for the progress display. Restores the
// console's code page and mode when it goes.
class WindowsConsole {
public:
    WindowsConsole();
    ~WindowsConsole();
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    // Standard error is a console that shows the progress display.
    bool ErrIsTerminal() const { return errIsTerminal_; }

private:
    bool errIsTerminal_ = false;
    unsigned oldOutputCodePage_ = 0;
    unsigned long oldErrMode_ = 0;
    bool errModeChanged_ = false;
};

}  // namespace qb
