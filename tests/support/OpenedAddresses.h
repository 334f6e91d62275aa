// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace qb::test {

// Takes the addresses that would go to the web browser or the file manager,
// while it lives: a window's links are followed in its tests without
// starting anything. For the window tests, which build it with Qt's moc.
class OpenedAddresses : public QObject {
    Q_OBJECT

public:
    OpenedAddresses();
    ~OpenedAddresses() override;

    QStringList addresses;

public slots:
    void open(const QUrl& url);
};

}  // namespace qb::test
