// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

namespace qb {

// The application icon, from the resource MAINICON: one picture in six
// sizes, 16 to 256 pixels square.
QIcon MainIcon();

// The badge of both Donate buttons, 80 x 42 pixels with alpha.
QPixmap DonatePicture();

}  // namespace qb
