// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Pictures.h"

namespace qb {

// Loads the program's pictures from its Qt resources; the icon gets a file per size, so Qt need
// not scale one picture for all uses.
QIcon MainIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/MAINICON/quillbridge-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QPixmap DonatePicture() { return QPixmap(QStringLiteral(":/pictures/donate-badge.png")); }

}  // namespace qb
