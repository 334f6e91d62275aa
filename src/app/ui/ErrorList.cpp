// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ErrorList.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace qb {

ErrorList::ErrorList(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

void ErrorList::AppendLine(const QString& line) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // appendPlainText would start a new paragraph after an empty last line too.
    const bool lastLineEmpty = document()->lastBlock().text().isEmpty();
    cursor.insertText(lastLineEmpty ? line : QChar(u'\n') + line);
    setTextCursor(cursor);
    ensureCursorVisible();
}

}  // namespace qb
