// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Application.h"

#include <memory>

#include "ui/FHoof.h"
#include "ui/FocusProxyAccessible.h"
#include "ui/Guard.h"
#include "ui/Pictures.h"
#include "ui/ProgramFont.h"
#include "ui/UnhandledError.h"

namespace qb {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void InitialiseApplication(QApplication& application) {
    // The title, not a display name: Qt would append a display name to
    // every window's caption.
    QApplication::setApplicationName(QStringLiteral("Quillbridge"));
    // Lets a Wayland desktop find the icon of the installed .desktop file.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillbridge"));
    application.setWindowIcon(MainIcon());
    QApplication::setFont(ProgramFont());
    InstallFocusProxyAccessibility();
    TheApplicationFlags().Initialised = true;
}

int RunMainWindow(QApplication& application) {
    // Owned here, so that it goes, with its components, before the
    // application does.
    const auto Form1 = std::make_unique<TForm1>();
    Form1->show();
    application.exec();
    return 0;
}

}  // namespace qb
