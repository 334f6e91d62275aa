// SPDX-License-Identifier: GPL-3.0-or-later
// Quillbridge Assistant: the window that takes a person's IncrediMail mail
// where they want it, in four steps.
//   quillbridge-assistant [--pause-ms MS]
// --pause-ms paces the run as the console tool's option does (for tests and
// demonstrations). Exit status 0, or 2 for an option it cannot take.

#include <QCommandLineParser>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "assistant/AssistantApplication.h"
#include "assistant/AssistantWindow.h"

namespace {

// The pause as the console tool takes it: up to 9 digits of milliseconds.
std::optional<std::chrono::milliseconds> PauseOf(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::chrono::milliseconds(std::stoll(text));
}

// The pause asked for, or why it cannot be taken. Read before anything of
// the window is made, so that a wrong option says so on any system, with or
// without a display.
std::optional<std::string> PauseProblem(int argc, char** argv, std::chrono::milliseconds& pause) {
    const std::string option = "--pause-ms";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::optional<std::string> value;
        if (argument == option) {
            if (i + 1 >= argc) return "--pause-ms needs a number of milliseconds";
            value = argv[++i];
        } else if (argument.rfind(option + "=", 0) == 0) {
            value = argument.substr(option.size() + 1);
        } else {
            continue;
        }
        const auto taken = PauseOf(*value);
        if (!taken) return "\"" + *value + "\" is not a number of milliseconds";
        pause = *taken;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::chrono::milliseconds pause{0};
    if (const auto problem = PauseProblem(argc, argv, pause)) {
        std::fprintf(stderr, "quillbridge-assistant: %s\n", problem->c_str());
        return 2;
    }
    qb::AssistantApplication application(argc, argv);
    qb::InitialiseAssistant(application);

    QCommandLineParser parser;
    parser.setApplicationDescription("Moves the mail of an IncrediMail message store where you want it.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        QCommandLineOption("pause-ms", "Pause MS milliseconds after each written message.", "MS"));
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "quillbridge-assistant: %s\n", parser.errorText().toLocal8Bit().constData());
        return 2;
    }
    if (parser.isSet("help")) parser.showHelp(0);
    if (parser.isSet("version")) parser.showVersion();

    qb::AssistantWindow window(qb::SystemAssistantSettings(pause));
    application.OnError([&window](const std::string& text) { window.ShowUnexpected(text); });
    QObject::connect(&window, &QDialog::finished, &application, &QApplication::quit);
    window.show();
    const int status = QApplication::exec();
    application.OnError({});
    return status;
}
