// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows installer as a person runs it silently on a new Windows: it
// installs the three programs, the texts, the Start-menu entries (the
// assistant's first) and the entry in
// the list of installed programs; the installed console tool converts a
// store; the uninstaller takes all of it away again. Runs in a Wine prefix
// made for it alone (in-fresh-prefix), which QUILLBRIDGE_SETUP names the
// installer in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "store/Utf16.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"
#include "support/WindowsProcess.h"

namespace qb {
namespace {

using test::PathExists;
using test::ReadFile;
using test::RunProgram;
using testing::HasSubstr;

const wchar_t* const kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillbridge";

std::string Utf8(const wchar_t* text) {
    return Utf8FromUtf16(reinterpret_cast<const char16_t*>(text), std::wcslen(text));
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &path))) return "";
    const std::string folder = Utf8(path);
    CoTaskMemFree(path);
    return folder;
}

std::optional<std::string> UninstallEntry(const wchar_t* name) {
    wchar_t value[1024];
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return Utf8(value);
}

// The program a shortcut (.lnk) starts.
std::string ShortcutTarget(const std::string& shortcut) {
    std::string target;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t path[MAX_PATH];
            const std::wstring wide(shortcut.begin(), shortcut.end());  // the Start menu's path is ASCII
            if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ)) &&
                SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0))) {
                target = Utf8(path);
            }
            file->Release();
        }
        link->Release();
    }
    return target;
}

// The silent uninstaller hands its work to a copy of itself in the
// temporary folder and returns at once; the work is done when the folder
// has gone. Waits for that, or gives up after a minute.
bool GoneSoon(const std::string& path) {
    for (int i = 0; i < 600 && PathExists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !PathExists(path);
}

// What is left in a folder, for a failure's message.
std::string EntriesOf(const std::string& folder) {
    std::string names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(test::NativePath(folder), error)) {
        names += " " + test::Utf8Path(entry.path().filename());
    }
    return names.empty() ? " nothing" : names;
}

class InstallerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(InstallerTest, InstallsSilentlyConvertsWithTheInstalledToolAndUninstallsWithoutATrace) {
    const char* setup = std::getenv("QUILLBRIDGE_SETUP");
    ASSERT_NE(setup, nullptr) << "QUILLBRIDGE_SETUP names the installer";
    ASSERT_TRUE(PathExists(setup)) << setup << ": make windows-installer first";

    const test::ProgramResult install = RunProgram(setup, {"/S"});
    ASSERT_EQ(install.status, 0) << install.err;
    const std::string folder = KnownFolder(FOLDERID_ProgramFiles) + "\\Quillbridge";
    for (const char* name : {"quillbridge-assistant.exe", "quillbridge.exe", "quillbridge-cli.exe",
                             "uninstall.exe", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"}) {
        EXPECT_TRUE(PathExists(folder + "\\" + name)) << name;
    }
    // The assistant first in the Start menu, which sorts by name.
    const std::string menu = KnownFolder(FOLDERID_CommonPrograms);
    const std::string shortcut = menu + "\\Quillbridge Assistant.lnk";
    const std::string window = menu + "\\Quillbridge EML Converter.lnk";
    EXPECT_EQ(ShortcutTarget(shortcut), folder + "\\quillbridge-assistant.exe");
    EXPECT_EQ(ShortcutTarget(window), folder + "\\quillbridge.exe");
    EXPECT_FALSE(PathExists(menu + "\\Quillbridge.lnk"));
    EXPECT_EQ(UninstallEntry(L"DisplayName"), "Quillbridge");
    EXPECT_EQ(UninstallEntry(L"DisplayVersion"), QUILLBRIDGE_VERSION);
    EXPECT_EQ(UninstallEntry(L"InstallLocation"), folder);
    EXPECT_THAT(ReadFile(folder + "\\LICENSE.txt"), HasSubstr("GNU GENERAL PUBLIC LICENSE\r\n"));
    EXPECT_THAT(ReadFile(folder + "\\THIRD-PARTY-NOTICES.txt"), HasSubstr("Qt 6 (qtbase) "));

    {
        test::TempDir dir;
        test::StoreBuilder(dir / "store")
            .Container("{1}", "Inbox")
            .Message("{1}", "Hello", "Subject: Hello\r\n\r\nHi\r\n")
            .Message("{1}", "Again", "Subject: Again\n\nLF only\n")
            .Build();
        test::MakeDirectory(dir / "out");
        const test::ProgramResult run =
            RunProgram(folder + "\\quillbridge-cli.exe", {"--quiet", dir / "store", dir / "out"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(dir / "out/Inbox/1.eml"), "Subject: Hello\r\n\r\nHi\r\n");
        EXPECT_EQ(ReadFile(dir / "out/Inbox/2.eml"), "Subject: Again\r\n\r\nLF only\r\n");
        EXPECT_THAT(RunProgram(folder + "\\quillbridge-cli.exe", {"--version"}).out,
                    HasSubstr(QUILLBRIDGE_VERSION));
    }

    // The installed assistant starts, and says what is wrong with an option.
    const test::ProgramResult assistant =
        RunProgram(folder + "\\quillbridge-assistant.exe", {"--pause-ms", "soon"});
    EXPECT_EQ(assistant.status, 2);
    EXPECT_THAT(assistant.err, HasSubstr("\"soon\" is not a number of milliseconds"));

    const test::ProgramResult uninstall = RunProgram(folder + "\\uninstall.exe", {"/S"});
    EXPECT_EQ(uninstall.status, 0) << uninstall.err;
    EXPECT_TRUE(GoneSoon(folder)) << "left in " << folder << ":" << EntriesOf(folder);
    EXPECT_FALSE(PathExists(shortcut));
    EXPECT_FALSE(PathExists(window));
    EXPECT_EQ(UninstallEntry(L"InstallLocation"), std::nullopt);
}

}  // namespace
}  // namespace qb
