// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/Pickers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace qb {
namespace {

// Wraps Qt's static file dialogs as the two functions that DesktopPickers hands out. Qt reports a
// cancelled dialog as an empty string, which both turn into nullopt; a chosen path comes back with
// the platform's separators.
std::optional<QString> PickFolder(QWidget* parent, const QString& start) {
    // A start that does not exist (yet) starts at its nearest folder that does.
    QFileInfo at(start);
    // Climbs one parent at a time: for /home/a/x/y with only /home/a present it stops at /home/a.
    // A root is its own parent, so the last test ends the loop there.
    while (!at.isDir() && !at.absolutePath().isEmpty() && at.absoluteFilePath() != at.absolutePath())
        at = QFileInfo(at.absolutePath());
    const QString chosen = QFileDialog::getExistingDirectory(parent, QObject::tr("Choose a folder"),
                                                             at.isDir() ? at.absoluteFilePath() : QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen);
}

std::optional<QString> PickReportFile(QWidget* parent, const QString& start) {
    const QString chosen = QFileDialog::getSaveFileName(parent, QObject::tr("Save the report"), start,
                                                        QObject::tr("JSON report (*.json)"));
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen);
}

}  // namespace

Pickers DesktopPickers() { return {PickFolder, PickReportFile}; }

}  // namespace qb
