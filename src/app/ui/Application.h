// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

namespace qb {

// The program's application object. Every handler of the program guards
// itself (Guard.h); this catches whatever still leaves an event's delivery.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Start-up's second and third steps: the title "Quillbridge", the icon
// MAINICON and the program's font, and what screen readers see of the
// widgets that hand their focus on (FocusProxyAccessible.h); the
// application then counts as initialised, and errors are shown from here on.
void InitialiseApplication(QApplication& application);

// Start-up's last steps: creates the main window Form1, shows it and runs
// the event loop until the main window has closed (after a run that was
// going then has ended). Returns the program's exit code, which is 0.
int RunMainWindow(QApplication& application);

}  // namespace qb
