// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <ostream>
#include <string>

#include "support/OpenedAddresses.h"
#include "ui/UnhandledError.h"

namespace qb::test {

// Every window test starts with the application as start-up leaves it.
class UiTest : public testing::Test {
protected:
    void SetUp() override {
        TheApplicationFlags() = ApplicationFlags{};
        TheApplicationFlags().Initialised = true;
    }
};

// Saves a picture of `widget` as `name` in the build tree's screenshots folder.
void SaveScreenshot(QWidget& widget, const std::string& name);

}  // namespace qb::test

// Readable values in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QPoint& point, std::ostream* out) { *out << point.x() << "," << point.y(); }
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << "x" << size.height(); }
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
