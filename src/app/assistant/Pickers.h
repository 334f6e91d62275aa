// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace qb {

// The dialogs the assistant asks a person in, as functions, so that tests
// can stand in for the desktop's: each is modal over `parent`, starts at
// `start` and gives the full path chosen, or nothing when the person
// cancelled.
struct Pickers {
    std::function<std::optional<QString>(QWidget* parent, const QString& start)> folder;
    std::function<std::optional<QString>(QWidget* parent, const QString& start)> saveReport;
};

// The desktop's own dialogs.
Pickers DesktopPickers();

}  // namespace qb
