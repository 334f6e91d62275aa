// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace qb {

// The assistant's application object: its name, version and icon, the
// look of its window, and a net under every event's delivery. An error
// that leaves one of the window's handlers goes to `OnError` (the window
// shows it in plain words) instead of ending the program with a crash box.
class AssistantApplication : public QApplication {
public:
    AssistantApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    void OnError(std::function<void(const std::string&)> show) { onError_ = std::move(show); }

private:
    std::function<void(const std::string&)> onError_;
};

// The name "Quillbridge Assistant", the version, the icon and the look, on
// any QApplication (the tests' too).
void InitialiseAssistant(QApplication& application);

}  // namespace qb
