// SPDX-License-Identifier: GPL-3.0-or-later
// quillbridge-holdfile PATH: another program that holds an existing file open
// without sharing, for the tests on Windows. Once it has the file it writes
// "held" and closes its standard output; it lets the file go and ends when
// its standard input ends.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD put = 0;
    WriteFile(out, "held\n", 5, &put, nullptr);
    CloseHandle(out);
    char ignored = 0;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &got, nullptr) && got > 0) {
    }
    CloseHandle(file);
    return 0;
}
