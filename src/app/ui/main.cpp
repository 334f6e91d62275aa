// SPDX-License-Identifier: GPL-3.0-or-later
// The window program. It takes no arguments; its exit code is 0 however it
// ends.

#include "ui/Application.h"

int main(int argc, char** argv) {
    qb::Application application(argc, argv);
    qb::InitialiseApplication(application);
    return qb::RunMainWindow(application);
}
