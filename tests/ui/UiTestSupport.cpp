// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTestSupport.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace qb::test {

OpenedAddresses::OpenedAddresses() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

OpenedAddresses::~OpenedAddresses() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void OpenedAddresses::open(const QUrl& url) { addresses << QString::fromUtf8(url.toEncoded()); }

void SaveScreenshot(QWidget& widget, const std::string& name) {
    const QString folder = QStringLiteral(QUILLBRIDGE_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u'/' + QString::fromStdString(name);
    ASSERT_TRUE(widget.grab().save(path, "PNG")) << path.toStdString();
}

}  // namespace qb::test
