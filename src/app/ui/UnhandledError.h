// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace qb {

// The application's flags that decide whether an error may still be shown.
// One set for the process.
struct ApplicationFlags {
    bool EndRequested = false;   // the main window has been closed
    bool ErrorHandling = false;  // ShowUnhandledError is at work
    bool Silenced = false;       // the user ended the program from the error box
    bool Initialised = false;    // start-up has set the application up
};
ApplicationFlags& TheApplicationFlags();

// Whether `text` holds a lead byte (0xC0 to 0xF7) without the continuation
// bytes it announces. Lone continuation bytes and 0xF8 to 0xFF do not count.
bool HasMalformedUtf8(std::string_view text);

// The error's text as the error box shows it: UTF-8, or the 8-bit code page
// (Latin-1) when the text is not well-formed UTF-8, with a "." appended when
// it does not end in one.
QString ErrorBoxText(const std::string& message);

// Shows an error that has left one of the program's handlers in a modal box
// with OK (go on) and Cancel (end the program). Returns after OK; ends the
// process with exit code 0 after Cancel, and at once when another error
// arrives while the box is up. Shows nothing once the main window has been
// closed or before start-up has finished.
void ShowUnhandledError(const std::string& message) noexcept;

// Ends the process now with exit code 0, after flushing its output.
[[noreturn]] void EndProgramNow() noexcept;

}  // namespace qb
