// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgramFont.h"

namespace qb {

// Builds the program's fonts, sized in pixels rather than points so that they do not follow the
// screen's DPI.
QFont ArialFont(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setFixedPitch(false);
    font.setPixelSize(pixels);
    return font;
}

QFont ProgramFont() { return ArialFont(11); }

}  // namespace qb
