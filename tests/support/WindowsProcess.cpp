// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/WindowsProcess.h"

#include <windows.h>

#include <stdexcept>
#include <thread>
#include <utility>

#include "files/FileLayer.h"
#include "store/Utf16.h"

namespace qb::test {
namespace {

// Starts child processes with redirected standard handles and talks to them through pipes. The
// child inherits its own ends, and the parent closes its copies of those after the start, since a
// pipe ends for its reader when the last writing handle is gone. That end is a signal both ways:
// it tells the parent that the output is complete, and the holder of a file to let go. A process
// handle from Start() belongs to the caller until WaitForExit() closes it.
std::wstring Wide(const std::string& text) {
    const auto wide = WidePath(text);
    if (!wide) throw std::runtime_error("not UTF-8: " + text);
    return *wide;
}

// Quoted so that the C runtime's parser of the command line gives back
// exactly `argument`: backslashes count only before a double quote.
std::wstring Quoted(const std::wstring& argument) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a double quote becomes three: two stand for the backslash itself,
        // the third escapes the quote. Before other characters the count stays as it was.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so a final run is doubled: an argument with a blank that ends in
    // one backslash gets two.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// A pipe whose one end the child inherits.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    explicit Pipe(bool childReads) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
        // Were our end inherited, a child that reads would hold a writing end of its own input and
        // never see it finish.
        SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
    }
    ~Pipe() {
        CloseQuietly(read);
        CloseQuietly(write);
    }
    static void CloseQuietly(HANDLE& handle) {
        if (handle) CloseHandle(handle);
        handle = nullptr;
    }
};

HANDLE OpenNul(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                       nullptr);
}

// Starts the program with the three standard handles; the process handle.
HANDLE Start(const std::string& program, const std::vector<std::string>& arguments, HANDLE in, HANDLE out,
             HANDLE err) {
    const std::wstring application = Wide(program);
    std::wstring commandLine = Quoted(application);
    for (const std::string& argument : arguments) commandLine += L" " + Quoted(Wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence data() of a string of our own.
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        throw std::runtime_error("cannot start " + program);
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

std::string ReadAll(HANDLE from) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

int WaitForExit(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    CloseHandle(process);
    return static_cast<int>(status);
}

}  // namespace

std::string SiblingProgram(const std::string& fileName) {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) throw std::runtime_error("GetModuleFileNameW failed");
        // A path that was cut off fills the buffer, so length equals its size; the buffer then
        // doubles, from 260 to 520 at first, and the call is repeated.
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::string path = Utf8FromUtf16(reinterpret_cast<const char16_t*>(self.data()), self.size());
    return path.substr(0, path.find_last_of('\\') + 1) + fileName;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    Pipe out(false), err(false);
    const HANDLE in = OpenNul(GENERIC_READ);
    const HANDLE process = Start(program, arguments, in, out.write, err.write);
    CloseHandle(in);
    // Our copies of the writing ends go, so that the reads end with the child.
    Pipe::CloseQuietly(out.write);
    Pipe::CloseQuietly(err.write);
    ProgramResult result{};
    // Both pipes are drained at once: a child blocked on a full error pipe would never end its
    // output.
    std::thread errReader([&] { result.err = ReadAll(err.read); });
    result.out = ReadAll(out.read);
    errReader.join();
    result.status = WaitForExit(process);
    return result;
}

FileHeldElsewhere::FileHeldElsewhere(const std::string& path) {
    Pipe in(true), out(false);
    const HANDLE err = OpenNul(GENERIC_WRITE);
    process_ = Start(SiblingProgram("quillbridge-holdfile.exe"), {path}, in.read, out.write, err);
    CloseHandle(err);
    Pipe::CloseQuietly(in.read);
    Pipe::CloseQuietly(out.write);
    // Taken out of the Pipe, whose destructor would otherwise close it on return and let the file
    // go.
    input_ = std::exchange(in.write, nullptr);
    // The holder says "held" once it has the file, or ends without a word.
    if (ReadAll(out.read) != "held\n") {
        // The destructor does not run when the constructor throws, so the holder is ended here.
        Release();
        throw std::runtime_error("quillbridge-holdfile could not hold " + path);
    }
}

FileHeldElsewhere::~FileHeldElsewhere() { Release(); }

void FileHeldElsewhere::Release() noexcept {
    // The end of its input tells the holder to let go and end.
    if (input_) CloseHandle(std::exchange(input_, nullptr));
    // Waits after the input is closed; the other way round, the holder would get no signal to end.
    if (process_) WaitForExit(std::exchange(process_, nullptr));
}

}  // namespace qb::test
