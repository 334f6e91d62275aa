// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace qb {

// The font of the program's windows and boxes: Arial at 11 pixels, or a
// font with Arial's metrics (Liberation Sans, where fontconfig maps Arial to
// it). The windows' fixed layout is made for these widths; a wider font
// would push the labels into their fields.
QFont ProgramFont();

// Arial (or a font with its metrics) at `pixels` pixels, of variable pitch.
QFont ArialFont(int pixels);

}  // namespace qb
