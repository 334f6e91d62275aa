// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/AssistantApplication.h"

#include <QIcon>
#include <cstdio>

#include "common/ErrorText.h"

#ifndef QUILLBRIDGE_VERSION
#define QUILLBRIDGE_VERSION "unknown"
#endif

namespace qb {
namespace {

// Calm colours on whatever style the system draws with: a light band for
// the step's heading, problems in a dark red that reads on white.
constexpr const char* kLook = R"(
QWidget#header { background: #eaf1fb; border-bottom: 1px solid #c9d8ee; }
QLabel#heading { font-size: 17pt; font-weight: 600; color: #1d3f6e; }
QLabel#stepNumber { color: #4a5f7d; }
QLabel#problem { color: #a4262c; }
QListWidget::item { padding: 5px 2px; }
QPushButton#link { color: #1a5fb4; text-decoration: underline; border: none; padding: 2px; text-align: left; }
)";

}  // namespace

AssistantApplication::AssistantApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool AssistantApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    if (const auto failure = ErrorTextOf([&] { handled = QApplication::notify(receiver, event); })) {
        std::fprintf(stderr, "quillbridge-assistant: %s\n", failure->c_str());
        if (onError_) {
            // Not from inside the delivery that failed.
            QMetaObject::invokeMethod(
                this, [this, text = *failure] { onError_(text); }, Qt::QueuedConnection);
        }
    }
    return handled;
}

void InitialiseAssistant(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("Quillbridge Assistant"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLBRIDGE_VERSION));
    // Lets a Wayland desktop find the icon of the installed .desktop file.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillbridge-assistant"));
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/assistant-icon/quillbridge-assistant-%1.png").arg(size),
                     QSize(size, size));
    application.setWindowIcon(icon);
    application.setStyleSheet(kLook);
}

}  // namespace qb
