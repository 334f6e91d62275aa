// SPDX-License-Identifier: GPL-3.0-or-later
// ui_tests runs on Qt's offscreen platform unless QT_QPA_PLATFORM names
// another. It is set here, not through ctest: ctest's environment does not
// reach the listing of the tests at build time, which would abort where no
// display is.

#include <gtest/gtest.h>

#include <QtGlobal>

#include "ui/Application.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    // Child processes start afresh rather than fork a process with Qt's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    qb::Application application(argc, argv);
    // No event loop of the program runs here: a closed window must not end
    // the loops the tests wait in.
    application.setQuitOnLastWindowClosed(false);
    qb::InitialiseApplication(application);
    return RUN_ALL_TESTS();
}
