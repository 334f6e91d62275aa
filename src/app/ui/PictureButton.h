// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QPushButton>

namespace qb {

// A push button that shows its caption with a picture below it, the two
// centred together.
class PictureButton : public QPushButton {
public:
    PictureButton(const QString& caption, const QPixmap& picture, QWidget* parent);

    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

}  // namespace qb
