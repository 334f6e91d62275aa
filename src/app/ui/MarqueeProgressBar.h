// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProgressBar>
#include <cstdint>

namespace qb {

// A progress bar in the busy (marquee) style from its creation on. It keeps
// the maximum and position the run gives it, as they are, without letting
// them change what it shows: QProgressBar's own setMaximum would leave the
// busy style, so they live here.
class MarqueeProgressBar : public QProgressBar {
public:
    explicit MarqueeProgressBar(QWidget* parent);

    void SetMaximum(std::int32_t maximum) { maximum_ = maximum; }
    void SetPosition(std::int32_t position) { position_ = position; }
    std::int32_t Maximum() const { return maximum_; }
    std::int32_t Position() const { return position_; }

private:
    std::int32_t maximum_ = 100;
    std::int32_t position_ = 0;
};

}  // namespace qb
