// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FolderPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "files/PathNames.h"

namespace qb {
namespace {

// Turns a directory field's text into a folder path to start from, and runs the desktop's folder
// dialog, which returns the choice with native separators or nothing on cancel.
bool IsDriveName(const QString& text) { return text.size() == 2 && text[0].isLetter() && text[1] == u':'; }

}  // namespace

std::optional<QString> PickFolderWithDialog(QWidget* parent, const QString& startFolder) {
    const QString start = QFileInfo(startFolder).isDir() ? startFolder : QString();
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen);
}

QString PickerStartFolder(const QString& fieldText) {
    const QChar separator = QChar::fromLatin1(kDirectorySeparator);
    QString folder = fieldText;
    const bool hadSeparator = folder.endsWith(separator);
    if (hadSeparator) folder.chop(1);
    // A bare "C:" would mean the drive's current folder, and "/" has become empty by now, so both
    // need the separator: "/tmp/" gives "/tmp", "/" stays "/".
    const bool isRoot = (hadSeparator && folder.isEmpty()) || (separator == u'\\' && IsDriveName(folder));
    if (isRoot) folder += separator;
    return folder;
}

}  // namespace qb
