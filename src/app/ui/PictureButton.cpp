// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PictureButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace qb {
namespace {

// Paints a push button by hand: the style draws the bevel, then caption and picture go over it as
// one centred block.
constexpr int kCaptionToPicture = 4;

}  // namespace

PictureButton::PictureButton(const QString& caption, const QPixmap& picture, QWidget* parent)
    : QPushButton(caption, parent), picture_(picture) {}

void PictureButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    QPoint shift;
    // Styles may move the content of a pressed or checked button, so caption and picture both take
    // the same shift.
    if (option.state & (QStyle::State_Sunken | QStyle::State_On)) {
        shift = QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    const int captionHeight = fontMetrics().height();
    // The size in logical pixels, the unit of width() and height(), so that a high-density picture
    // is centred too.
    const QSize pictureSize = picture_.deviceIndependentSize().toSize();
    // In a button 80 high, a caption of 14 and a picture of 42 give (80 - 60) / 2 = 10.
    const int top = (height() - (captionHeight + kCaptionToPicture + pictureSize.height())) / 2;

    const QRect captionRect = QRect(0, top, width(), captionHeight).translated(shift);
    painter.drawItemText(captionRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, palette(),
                         isEnabled(), text(), QPalette::ButtonText);
    const QPoint pictureAt((width() - pictureSize.width()) / 2, top + captionHeight + kCaptionToPicture);
    painter.drawPixmap(pictureAt + shift, picture_);
}

}  // namespace qb
