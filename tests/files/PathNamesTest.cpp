// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/PathNames.h"

namespace qb {
namespace {

// Runs lists of names through the two checks on path components, IsWindowsDeviceName and
// IsSafePathComponent. The first is expected to answer alike on every system, the second to refuse
// colons and device names on Windows only. Each name is streamed into its check, so a failure
// shows which entry broke.
TEST(WindowsDeviceNameTest, DevicesInAnyCaseWithOrWithoutExtension) {
    for (const std::string& name : std::vector<std::string>{
             "CON", "con", "Prn", "AUX", "NUL", "nul.txt", "NUL.tar.gz", "CON .eml", "aux ", "CON.", "COM1",
             "com9", "LPT1", "lpt9.eml", "COM0", "LPT0", "COM\xC2\xB9", "lpt\xC2\xB3.x"}) {
        EXPECT_TRUE(IsWindowsDeviceName(name)) << name;
    }
    // Near misses. What counts is the part before the first dot without its trailing spaces, so
    // "CONx.txt" and " CON" are free, and COM or LPT takes exactly one digit, so "COM10" is free
    // too.
    for (const std::string& name :
         std::vector<std::string>{"", "CONSOLE", "CONx.txt", "COM", "COM10", "LPT", "COMA", "xNUL", ".con",
                                  "con_", " CON", "NUL-1", "COM\xC2\xB4", "COM\xC2", "Inbox"}) {
        EXPECT_FALSE(IsWindowsDeviceName(name)) << name;
    }
}

TEST(SafePathComponentTest, NamesThatLeaveTheirFolderAreUnsafeEverywhere) {
    // The length 3 keeps the zero byte and the b after it; from the bare literal the string would
    // end after the a.
    for (const std::string& name :
         std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "/", "\\", "..\\x", std::string("a\0b", 3)}) {
        EXPECT_FALSE(IsSafePathComponent(name)) << name;
    }
    // The accented name is split in two literals because a hex escape swallows every hex digit
    // after it, and the next letter is an e.
    for (const std::string& name : std::vector<std::string>{"Inbox", "...", " Sent Items ",
                                                            "Entr\xC3\xA9"
                                                            "e",
                                                            "a.b.c", "{GUID-1}"}) {
        EXPECT_TRUE(IsSafePathComponent(name)) << name;
    }
}

TEST(SafePathComponentTest, StreamsAndDevicesAreUnsafeOnWindowsOnly) {
    // On Windows a colon begins a stream name or follows a drive letter; elsewhere it is an
    // ordinary character.
    for (const std::string& name : std::vector<std::string>{"Inbox:x", ":", "C:", "Inbox::$DATA", "CON",
                                                            "nul", "LPT1.eml", "aux.imm"}) {
#ifdef _WIN32
        EXPECT_FALSE(IsSafePathComponent(name)) << name;
#else
        EXPECT_TRUE(IsSafePathComponent(name)) << name;
#endif
    }
}

}  // namespace
}  // namespace qb
