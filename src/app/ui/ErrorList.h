// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>

namespace qb {

// The main window's error list: editable, lines not wrapped, no scroll
// bars, Tab moving the focus on. It only grows while the program runs.
class ErrorList : public QPlainTextEdit {
public:
    explicit ErrorList(QWidget* parent);

    // Appends `line` at the end, after a line break when the last line is
    // not empty; the caret goes after it, which scrolls it into view.
    void AppendLine(const QString& line);

    // Keeps the text out of the lowest `pixels`, which the window's edge
    // cuts off, so that a line scrolled into view can be seen.
    void SetHiddenBottom(int pixels) { setViewportMargins(0, 0, 0, pixels); }
};

}  // namespace qb
