/*
 * Starts the command-line program and tells RunCli whether standard error is a terminal.
 */
#include <unistd.h>

#include <iostream>

#include "cli/CliMain.h"

int main(int argc, char** argv) {
    return qb::RunCli(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
