// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/UnhandledError.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace qb {
namespace {

// How many continuation bytes a lead byte announces.
std::size_t AnnouncedContinuations(unsigned char byte) {
    // 0xC3 announces 1, 0xE2 announces 2 and 0xF0 announces 3; ASCII, continuation bytes and 0xF8
    // upwards give 0 and so pass as single bytes.
    if (byte >= 0xF0 && byte <= 0xF7) return 3;
    if (byte >= 0xE0) return byte <= 0xEF ? 2 : 0;
    if (byte >= 0xC0) return 1;
    return 0;
}

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// True for OK, false for Cancel, Escape and the box's close button.
bool UserGoesOn(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    text + QStringLiteral("\n\nPress OK to ignore and risk data corruption.\n"
                                          "Press Cancel to kill the program."),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    // Otherwise Qt could take an error message with tags in it for rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace

ApplicationFlags& TheApplicationFlags() {
    static ApplicationFlags flags;
    return flags;
}

bool HasMalformedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t continuations = AnnouncedContinuations(static_cast<unsigned char>(text[i]));
        for (std::size_t k = 1; k <= continuations; ++k) {
            if (i + k >= text.size() || !IsContinuation(static_cast<unsigned char>(text[i + k]))) return true;
        }
        // Passes the bytes just checked, and ++i then reaches the next character: a lead byte at 4
        // that announces 2 continues at 7.
        i += continuations;
    }
    return false;
}

QString ErrorBoxText(const std::string& message) {
    const auto size = static_cast<qsizetype>(message.size());
    // Latin-1 has a character for every byte, so a malformed message is still shown whole.
    QString text = HasMalformedUtf8(message) ? QString::fromLatin1(message.data(), size)
                                             : QString::fromUtf8(message.data(), size);
    if (!text.isEmpty() && !text.endsWith(u'.')) text += u'.';
    return text;
}

void EndProgramNow() noexcept {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // Runs the destructors of static objects, but not those of the objects on the callers' stacks.
    std::exit(0);
}

void ShowUnhandledError(const std::string& message) noexcept {
    ApplicationFlags& flags = TheApplicationFlags();
    // The box runs its own event loop, so another handler can fail while it is up; the flag set
    // below brings that error here.
    if (flags.ErrorHandling) EndProgramNow();
    flags.ErrorHandling = true;
    try {
        // A widget that still holds the mouse would keep the clicks from the box.
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
        if (!flags.Silenced) {
            const QString text = ErrorBoxText(message);
            // The box comes last in the condition, so it opens only between start-up and closing;
            // outside that time the error is dropped and the caller goes on.
            if (!flags.EndRequested && flags.Initialised && !UserGoesOn(text)) {
                flags.Silenced = true;
                EndProgramNow();
            }
        }
    } catch (...) {
        // Failing to show an error is an error during its display.
        EndProgramNow();
    }
    // Reached only when the program goes on, so that the next error gets a box of its own.
    flags.ErrorHandling = false;
}

}  // namespace qb
