// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssistantFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "assistant/DestinationPage.h"
#include "assistant/StorePage.h"
#include "support/StoreBuilder.h"

namespace qb::test {
namespace {

// Long enough for a run of a few hundred messages on a slow machine.
constexpr int kWaitMs = 60000;
// Where the system gives a new window the foreground, it does so at once;
// under Wine it often keeps it from the window, and waiting longer before
// Qt is told directly only added seconds to every test.
constexpr int kActivationMs = 500;

}  // namespace

std::string AssistantFixture::Store(const std::string& folder, const std::vector<std::string>& mailboxes,
                                    int messages) {
    const std::string path = home / folder;
    StoreBuilder builder(path);
    for (std::size_t i = 0; i < mailboxes.size(); ++i) builder.Container(std::to_string(i + 1), mailboxes[i]);
    for (int n = 1; n <= messages; ++n) {
        const std::string id = std::to_string(static_cast<std::size_t>(n - 1) % mailboxes.size() + 1);
        const std::string subject = "Message " + std::to_string(n);
        builder.Message(
            id, subject,
            "From: anna@example.com\r\nSubject: " + subject + "\r\n\r\nBody of " + subject + "\r\n");
    }
    builder.Build();
    return path;
}

void AssistantFixture::Open(std::chrono::milliseconds pause,
                            std::optional<std::vector<ThunderbirdProfile>> profiles) {
    AssistantSettings settings;
    settings.pause = pause;
    settings.places = {{home.path(), 4}};
    settings.profiles = std::move(profiles);
    settings.folder = home / "Documents/IncrediMail mail";
    settings.pickers.folder = [this](QWidget*, const QString&) -> std::optional<QString> {
        if (pickedFolder.empty()) return std::nullopt;
        return QString::fromStdString(pickedFolder);
    };
    settings.pickers.saveReport = [this](QWidget*, const QString&) -> std::optional<QString> {
        return QString::fromStdString(home / "report.json");
    };
    window = std::make_unique<AssistantWindow>(std::move(settings));
    window->show();
    window->activateWindow();
    // Under Wine, with other programs of the same wineserver at work, the
    // system may keep the foreground from a new window; the keyboard's tests
    // need the window active for Qt, which is then told so directly.
    if (!QTest::qWaitForWindowActive(window.get(), kActivationMs))
        QApplication::setActiveWindow(window.get());
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->storePage()->Searched(); }, kWaitMs));
}

void AssistantFixture::ToDestination(DestinationKind kind) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->nextButton()->isEnabled(); }, kWaitMs));
    QTest::mouseClick(window->nextButton(), Qt::LeftButton);
    ASSERT_EQ(window->CurrentStep(), AssistantWindow::kDestination);
    Choose(window->destinationPage()->kindButton(kind));
    ASSERT_TRUE(window->destinationPage()->kindButton(kind)->isChecked());
}

void AssistantFixture::Choose(QRadioButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

void AssistantFixture::StartAndWait() {
    QTest::mouseClick(window->startButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForResult());
}

bool AssistantFixture::WaitForResult() {
    return QTest::qWaitFor([&] { return window->CurrentStep() == AssistantWindow::kResult; }, kWaitMs);
}

void AssistantFixture::Type(QWidget* field, const QString& text) {
    field->setFocus();
    auto* edit = qobject_cast<QLineEdit*>(field);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void AssistantFixture::Screenshot(const std::string& name) {
    const QString folder = QStringLiteral(QUILLBRIDGE_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u'/' + QString::fromStdString(name);
    ASSERT_TRUE(window->grab().save(path, "PNG")) << path.toStdString();
}

QAccessibleInterface* Accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

QString Name(QObject* object) { return Accessible(object)->text(QAccessible::Name); }

QString Description(QObject* object) { return Accessible(object)->text(QAccessible::Description); }

}  // namespace qb::test
