// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/NamedLabel.h"

namespace qb {

// Keeps a label's visible text and its accessible description equal as long as callers use Show,
// not setText; plain format prints markup literally.
NamedLabel::NamedLabel(const QString& name, QWidget* parent) : QLabel(parent) {
    setAccessibleName(name);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void NamedLabel::Show(const QString& text) {
    setText(text);
    setAccessibleDescription(text);
}

}  // namespace qb
