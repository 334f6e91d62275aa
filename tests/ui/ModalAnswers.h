// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

namespace qb::test {

// What a test saw of a message box.
struct BoxSeen {
    QString title;
    QString text;
    int icon = -1;  // QMessageBox::Icon
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
};

// Answers the modal windows that open while it lives, one action each, in
// order: it looks for a new modal window whenever events are handled, which
// a modal window's own loop does. A window that nobody answers blocks the
// test, which ctest's timeout then ends.
class ModalAnswers : public QObject {
public:
    using Action = std::function<void(QWidget* modal)>;

    ModalAnswers();
    ModalAnswers& Then(Action action);
    // Records the box (a QMessageBox) and presses its button with `text`.
    ModalAnswers& ThenPress(const QString& buttonText);

    std::vector<BoxSeen> seen;
    int answered = 0;

private:
    void Look();

    QTimer timer_;
    std::deque<Action> actions_;
    QPointer<QWidget> last_;
};

BoxSeen Describe(QWidget* messageBox);
// Presses the button with `text` of a QMessageBox.
void PressButton(QWidget* messageBox, const QString& text);

}  // namespace qb::test
