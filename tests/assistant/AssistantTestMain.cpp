// SPDX-License-Identifier: GPL-3.0-or-later
// assistant_tests runs on Qt's offscreen platform unless QT_QPA_PLATFORM
// names another (the Windows platform under Wine, on a virtual display). It
// is set here, not through ctest, whose environment does not reach the
// listing of the tests at build time.

#include <gtest/gtest.h>

#include <QtGlobal>

#include "assistant/AssistantApplication.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    qb::AssistantApplication application(argc, argv);
    // The tests wait in loops of their own; a closed window must not end them.
    application.setQuitOnLastWindowClosed(false);
    qb::InitialiseAssistant(application);
    return RUN_ALL_TESTS();
}
