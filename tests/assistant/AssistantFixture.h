// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/AssistantWindow.h"
#include "support/TempDir.h"

class QAccessibleInterface;
class QRadioButton;
class QWidget;

namespace qb::test {

// The assistant window over a home folder of the test's own: the first
// step looks there alone, and the dialogs are the test's (a folder the
// test names, a report file in the home folder).
class AssistantFixture : public testing::Test {
protected:
    TempDir home;
    std::string pickedFolder;  // what the folder dialog "chooses"; "" cancels
    std::unique_ptr<AssistantWindow> window;

    // A store with `messages` messages spread over the mailboxes, at
    // `folder` below the home folder.
    std::string Store(const std::string& folder, const std::vector<std::string>& mailboxes, int messages);
    // Makes the window, shows it and waits until its search has ended.
    void Open(std::chrono::milliseconds pause = std::chrono::milliseconds(0),
              std::optional<std::vector<ThunderbirdProfile>> profiles = std::nullopt);
    // Presses Next (step 1) and chooses `kind` in step 2.
    void ToDestination(DestinationKind kind);
    // Presses Start and waits for the last step.
    void StartAndWait();
    // Waits until the window's run has ended; false when it did not in time.
    bool WaitForResult();
    // Clicks a radio button on its label, as a person does (its middle may
    // lie past its text, where a click does nothing).
    void Choose(QRadioButton* button);
    // Types into a field as a person does, and leaves it.
    void Type(QWidget* field, const QString& text);

    // A picture of the window in the build tree's screenshots folder.
    void Screenshot(const std::string& name);
};

// Takes the addresses that would go to the web browser or the file
// manager, while it lives.
class OpenedAddresses : public QObject {
    Q_OBJECT

public:
    OpenedAddresses();
    ~OpenedAddresses() override;

    QStringList addresses;

public slots:
    void open(const QUrl& url);
};

// What screen readers get, through Qt's accessibility interfaces.
QAccessibleInterface* Accessible(QObject* object);
QString Name(QObject* object);
QString Description(QObject* object);

}  // namespace qb::test
