// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MarqueeProgressBar.h"

namespace qb {

// Starts the bar busy, which Qt shows while minimum and maximum are both 0.
MarqueeProgressBar::MarqueeProgressBar(QWidget* parent) : QProgressBar(parent) {
    setOrientation(Qt::Horizontal);
    setRange(0, 0);  // busy
    setTextVisible(false);
}

}  // namespace qb
