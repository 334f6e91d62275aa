// SPDX-License-Identifier: GPL-3.0-or-later
// Quillbridge Assistant: the window that takes a person's IncrediMail mail
// where they want it, in four steps.
//   quillbridge-assistant [--pause-ms MS]
// --pause-ms paces the run as the console tool's option does (for tests and
// demonstrations). Exit status 0, or 2 for an option it does not know.

#include <QCommandLineParser>
#include <chrono>
#include <cstdio>

#include "assistant/AssistantApplication.h"
#include "assistant/AssistantWindow.h"

namespace {

// The pause as the console tool takes it: up to 9 digits of milliseconds.
bool ReadPause(const QString& text, std::chrono::milliseconds& pause) {
    if (text.isEmpty() || text.size() > 9) return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    pause = std::chrono::milliseconds(text.toLongLong());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qb::AssistantApplication application(argc, argv);
    qb::InitialiseAssistant(application);

    QCommandLineParser parser;
    parser.setApplicationDescription("Moves the mail of an IncrediMail message store where you want it.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption pauseOption("pause-ms", "Pause MS milliseconds after each written message.",
                                         "MS");
    parser.addOption(pauseOption);
    std::chrono::milliseconds pause{0};
    if (!parser.parse(QApplication::arguments()) ||
        (parser.isSet(pauseOption) && !ReadPause(parser.value(pauseOption), pause))) {
        const QString problem = parser.errorText().isEmpty()
                                    ? "\"" + parser.value(pauseOption) + "\" is not a number of milliseconds"
                                    : parser.errorText();
        std::fprintf(stderr, "quillbridge-assistant: %s\n", problem.toLocal8Bit().constData());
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
