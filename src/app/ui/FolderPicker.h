// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace qb {

// Asks the user for a folder, modal over `parent`, starting at
// `startFolder`. The chosen folder's full path, or nothing when the user
// cancelled. The window's directory fields take one of these, so that tests
// can stand in for the desktop's dialog.
using FolderPicker = std::function<std::optional<QString>(QWidget* parent, const QString& startFolder)>;

// The desktop's folder dialog: no caption of the program's own, folders
// only, new folders allowed. A start folder that does not exist selects
// nothing.
std::optional<QString> PickFolderWithDialog(QWidget* parent, const QString& startFolder);

// The picker's start folder for a field's text: one trailing separator
// taken off, but a root ("/", or a drive such as "C:" on Windows) keeps or
// gets its separator.
QString PickerStartFolder(const QString& fieldText);

}  // namespace qb
