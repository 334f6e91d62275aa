// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTestSupport.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace qb::test {

// Grabs the widget's picture and saves it as a PNG, making the folder first; a failed step fails
// the test but returns only from here.
void SaveScreenshot(QWidget& widget, const std::string& name) {
    const QString folder = QStringLiteral(QUILLBRIDGE_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u'/' + QString::fromStdString(name);
    ASSERT_TRUE(widget.grab().save(path, "PNG")) << path.toStdString();
}

}  // namespace qb::test
