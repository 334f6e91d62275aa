// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qb::test {

// Answers modal windows from inside their own event loops: a 5 ms timer calls Look(), which hands
// a newly seen modal window to the next queued action. Then() and ThenPress() fill the queue
// beforehand, and seen and answered collect the results for the test.
ModalAnswers::ModalAnswers() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
    timer_.start();
}

ModalAnswers& ModalAnswers::Then(Action action) {
    actions_.push_back(std::move(action));
    return *this;
}

ModalAnswers& ModalAnswers::ThenPress(const QString& buttonText) {
    return Then([this, buttonText](QWidget* modal) {
        seen.push_back(Describe(modal));
        PressButton(modal, buttonText);
    });
}

void ModalAnswers::Look() {
    QWidget* modal = QApplication::activeModalWidget();
    // A window destroyed since leaves `last_` empty, so a new one at the
    // same address still counts as new.
    if (modal == nullptr || modal == last_.data() || !modal->isVisible() || actions_.empty()) return;
    last_ = modal;
    // The action leaves the queue before it runs, because it may open another modal window whose
    // loop calls Look() again.
    Action action = std::move(actions_.front());
    actions_.pop_front();
    ++answered;
    action(modal);
}

// A widget that is no QMessageBox gives an empty record with icon -1.
BoxSeen Describe(QWidget* messageBox) {
    BoxSeen box;
    auto* message = qobject_cast<QMessageBox*>(messageBox);
    if (message == nullptr) return box;
    box.title = message->windowTitle();
    box.text = message->text();
    box.icon = message->icon();
    for (QAbstractButton* button : message->buttons()) box.buttons << button->text();
    if (message->defaultButton() != nullptr) box.defaultButton = message->defaultButton()->text();
    if (message->escapeButton() != nullptr) box.escapeButton = message->escapeButton()->text();
    return box;
}

// The text must match exactly, ampersand included; otherwise nothing is pressed and the box stays
// open.
void PressButton(QWidget* messageBox, const QString& text) {
    auto* message = qobject_cast<QMessageBox*>(messageBox);
    if (message == nullptr) return;
    for (QAbstractButton* button : message->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
}

}  // namespace qb::test
