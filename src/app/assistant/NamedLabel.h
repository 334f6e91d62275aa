// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace qb {

// A label that a screen reader finds by a name of its own ("Status",
// "Result"): with an accessible name AT-SPI no longer passes the shown text
// on as the name, so the label carries it as its description too.
class NamedLabel : public QLabel {
public:
    NamedLabel(const QString& name, QWidget* parent);

    // Shows `text`, which also becomes the description.
    void Show(const QString& text);
};

}  // namespace qb
