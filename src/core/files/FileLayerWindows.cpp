// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/Error.h"
#include "files/FaultBudget.h"
#include "files/FileLayer.h"

namespace qb {
namespace {

// CreateDirectoryW's limit: MAX_PATH less room for an 8.3 file name. Longer
// paths go through the "\\?\" form, which lifts the limit.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;
// ReadFile and WriteFile count in DWORDs; larger transfers go in pieces.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

std::optional<std::wstring> Utf16FromUtf8(const std::string& text) {
    if (text.empty()) return std::wstring();
    if (text.find('\0') != std::string::npos || text.size() > INT_MAX) return std::nullopt;
    const int size = static_cast<int>(text.size());
    // Invalid UTF-8 fails rather than becoming U+FFFD: two different names
    // must never land on one file.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (units <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units);
    return wide;
}

std::optional<std::wstring> FullPath(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return std::nullopt;
    full.resize(written);
    return full;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// A folder's path with a separator at its end. Windows drops blanks and
// dots at the end of a path's last name, but not of the folders on the way
// to a file: so the folder tested and made is the one its files go into
// (the mailbox " Sent Items " keeps its blanks).
std::string AsFolder(const std::string& path) {
    if (path.empty() || path.back() == '\\' || path.back() == '/') return path;
    return path + '\\';
}

DWORD Attributes(const std::string& path) {
    const auto wide = WidePath(path);
    return wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

// The handle as FileHandle keeps it: null when the call failed.
FileHandle Owned(HANDLE handle) { return FileHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

Error OpenError(const std::string& path) { return Error("Unable to open file \"" + path + "\""); }

}  // namespace

std::optional<std::wstring> WidePath(const std::string& path) {
    auto wide = Utf16FromUtf8(path);
    if (!wide || StartsWith(*wide, L"\\\\?\\") || StartsWith(*wide, L"\\\\.\\")) return wide;
    // The limit is on the full path, which a short relative one may pass.
    // The "\\?\" form is taken as it stands, so it gets the full path that
    // Windows would make of the plain one.
    auto full = FullPath(*wide);
    if (!full || full->size() < kPlainPathLimit) return wide;
    if (StartsWith(*full, L"\\\\")) return L"\\\\?\\UNC\\" + full->substr(2);
    return L"\\\\?\\" + *full;
}

bool DirectoryExists(const std::string& path) {
    const DWORD attributes = Attributes(AsFolder(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ExistsNotAsLink(const std::string& path) {
    // Without a separator at its end: with one, a folder's link is followed.
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool CreateDirectoryLevel(const std::string& path) {
    const auto wide = WidePath(AsFolder(path));
    return wide && CreateDirectoryW(wide->c_str(), nullptr) != 0;
}

bool LiesInMemory(const std::string&) { return false; }

bool RemoveDirectoryLevel(const std::string& path) {
    const auto wide = WidePath(AsFolder(path));
    return wide && RemoveDirectoryW(wide->c_str()) != 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    const auto wideFrom = WidePath(from);
    const auto wideTo = WidePath(to);
    return wideFrom && wideTo &&
           MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& path) {
    const auto wide = WidePath(path);
    return wide && DeleteFileW(wide->c_str()) != 0;
}

bool HideFile(const std::string& path) {
    const auto wide = WidePath(path);
    if (!wide) return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesW(wide->c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) != 0;
}

namespace {

std::string Utf8FromWide(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace

std::optional<std::string> ResolvedPath(const std::string& path) {
    const auto wide = WidePath(path);
    if (!wide) return std::nullopt;
    // No access asked, so that a file another opener holds without sharing
    // can still be looked at; folders need backup semantics to be opened.
    const FileHandle handle =
        Owned(CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::nullopt;
    const DWORD needed = GetFinalPathNameByHandleW(handle.get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (needed == 0) return std::nullopt;
    std::wstring final(needed, L'\0');
    const DWORD written = GetFinalPathNameByHandleW(handle.get(), final.data(), needed, FILE_NAME_NORMALIZED);
    if (written == 0 || written >= needed) return std::nullopt;
    final.resize(written);
    return Utf8FromWide(final);
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) {
    const auto wide = WidePath(AsFolder(path));
    if (!wide) return std::nullopt;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((*wide + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<DirectoryEntry> entries;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.push_back({Utf8FromWide(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

std::vector<std::string> DriveRoots() {
    std::vector<std::string> roots;
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if ((drives & (1u << letter)) == 0) continue;
        const std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
        // A drive letter without a file system behind it (an unmapped one)
        // has nothing to look at.
        const std::wstring wide(root.begin(), root.end());
        if (GetDriveTypeW(wide.c_str()) == DRIVE_NO_ROOT_DIR) continue;
        roots.push_back(root);
    }
    return roots;
}

std::optional<std::string> EnvironmentValue(const char* name) {
    // The environment in UTF-16, as Windows keeps it.
    const std::wstring wideName(name, name + std::strlen(name));
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring value(length, L'\0');
    value.resize(GetEnvironmentVariableW(wideName.c_str(), value.data(), length));
    return Utf8FromWide(value);
}

std::optional<std::string> ReadLineWithoutEcho(const std::string& prompt) {
    const FileHandle input =
        Owned(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!input) return std::nullopt;
    DWORD mode = 0;
    if (!GetConsoleMode(input.get(), &mode)) return std::nullopt;
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    SetConsoleMode(input.get(), (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    std::wstring line(1024, L'\0');
    DWORD read = 0;
    const BOOL ok = ReadConsoleW(input.get(), line.data(), static_cast<DWORD>(line.size()), &read, nullptr);
    SetConsoleMode(input.get(), mode);
    std::fputs("\n", stderr);
    if (!ok) return std::nullopt;
    line.resize(read);
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
    return Utf8FromWide(line);
}

std::optional<LockedFile> LockedFile::Open(const std::string& path, Opening& how) {
    how = Opening::Failed;
    const auto wide = WidePath(path);
    if (!wide) return std::nullopt;
    // No sharing: nobody else can open it while it is held.
    FileHandle handle = Owned(CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) how = Opening::InUse;
        return std::nullopt;
    }
    how = Opening::Opened;
    return LockedFile(std::move(handle));
}

std::string LockedFile::ReadAll() {
    if (!SetFilePointerEx(handle_.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        throw Error("Stream read error");
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle_.get(), buffer, sizeof buffer, &got, nullptr)) throw Error("Stream read error");
        if (got == 0) return content;
        content.append(buffer, got);
    }
}

bool LockedFile::CutTo(std::int64_t size) noexcept {
    LARGE_INTEGER target{};
    target.QuadPart = size;
    return SetFilePointerEx(handle_.get(), target, nullptr, FILE_BEGIN) && SetEndOfFile(handle_.get());
}

void LockedFile::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
        DWORD put = 0;
        if (!WriteFile(handle_.get(), bytes.data(), wanted, &put, nullptr) || put == 0) {
            throw Error("Stream write error");
        }
        bytes.remove_prefix(put);
    }
}

void LockedFile::Sync() noexcept { FlushFileBuffers(handle_.get()); }

void LimitMemoryArenas(int) noexcept {}

void ReturnFreeMemory() noexcept {}

long CurrentProcessId() noexcept { return static_cast<long>(GetCurrentProcessId()); }

int LastSystemError() noexcept { return static_cast<int>(GetLastError()); }

std::string SystemErrorText(int code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "error " + std::to_string(code);
    std::wstring words(text, length);
    LocalFree(text);
    // The system's texts end in a full stop and a line break.
    while (!words.empty() &&
           (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' || words.back() == L'.')) {
        words.pop_back();
    }
    return Utf8FromWide(words);
}

bool ProcessIsRunning(long processId) noexcept {
    if (processId <= 0) return false;
    const FileHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId)));
    // A process of another user cannot be opened, but is there.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    return GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

std::optional<std::string> SymbolicLinkTarget(const std::string&) { return std::nullopt; }

std::optional<std::int64_t> FileSize(const std::string& path) {
    const auto wide = WidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!wide || !GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<HeldLockFile> HeldLockFile::Take(const std::string& path, Taking& how) {
    how = Taking::Failed;
    const auto wide = WidePath(path);
    if (!wide) return std::nullopt;
    // As Mozilla's programs open their parent.lock: no sharing, removed with
    // the last handle.
    FileHandle handle = Owned(CreateFileW(wide->c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                          FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!handle) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) how = Taking::InUse;
        return std::nullopt;
    }
    how = Taking::Taken;
    return HeldLockFile(std::move(handle));
}

void HandleCloser::operator()(void* handle) const noexcept { CloseHandle(handle); }

InputFile::InputFile(const std::string& path, FileFaults* faults, bool shareReads) : faults_(faults) {
    const auto wide = WidePath(path);
    if (!wide) throw OpenError(path);
    // No sharing: while the file is open here nobody else can open it, and
    // a file that another program holds open fails here. Worker threads that
    // read one attachment at once share it with other readers only.
    handle_ = Owned(CreateFileW(wide->c_str(), GENERIC_READ, shareReads ? FILE_SHARE_READ : 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle_) throw OpenError(path);
    // Only a file on disk: no device, pipe or console behind a name.
    if (GetFileType(handle_.get()) != FILE_TYPE_DISK) throw OpenError(path);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_.get(), &size)) throw OpenError(path);
    size_ = static_cast<std::int64_t>(size.QuadPart);
}

std::int64_t InputFile::CurrentSize() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_.get(), &size)) throw Error("Stream read error");
    return static_cast<std::int64_t>(size.QuadPart);
}

int InputFile::SetPosition(std::int64_t position) noexcept {
    LARGE_INTEGER target{};
    target.QuadPart = position;
    LARGE_INTEGER reached{};
    // A negative target fails with ERROR_NEGATIVE_SEEK (131).
    if (!SetFilePointerEx(handle_.get(), target, &reached, FILE_BEGIN))
        return static_cast<int>(GetLastError());
    position_ = static_cast<std::int64_t>(reached.QuadPart);
    return 0;
}

void InputFile::ReadExact(char* buffer, std::size_t count) {
    while (count > 0) {
        std::size_t wanted = std::min(count, kMaxTransfer);
        if (faults_) wanted = TakeFromBudget(faults_->readableBytes, wanted);
        if (wanted == 0) throw Error("Stream read error");
        DWORD got = 0;
        if (!ReadFile(handle_.get(), buffer, static_cast<DWORD>(wanted), &got, nullptr) || got == 0) {
            throw Error("Stream read error");
        }
        buffer += got;
        count -= got;
        position_ += got;
    }
}

namespace {

// A file on a disk, opened for writing with no sharing while we write;
// `disposition` says what becomes of one that is there. Without a handle the
// thread's last error says why.
FileHandle OpenDiskFileForWriting(const std::string& path, DWORD disposition) {
    const auto wide = WidePath(path);
    if (!wide) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    FileHandle handle = Owned(
        CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle && GetFileType(handle.get()) != FILE_TYPE_DISK) {
        SetLastError(ERROR_FILE_INVALID);
        return {};
    }
    return handle;
}

}  // namespace

std::optional<OutputFile> OutputFile::Create(const std::string& path, FileFaults* faults,
                                             FailureWords words) {
    // CREATE_ALWAYS empties a file that is there.
    FileHandle handle = OpenDiskFileForWriting(path, CREATE_ALWAYS);
    if (!handle) return std::nullopt;
    return OutputFile(std::move(handle), faults, words, path);
}

std::optional<OutputFile> OutputFile::Append(const std::string& path, FileFaults* faults,
                                             FailureWords words) {
    FileHandle handle = OpenDiskFileForWriting(path, OPEN_ALWAYS);
    if (!handle) return std::nullopt;
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(handle.get(), LARGE_INTEGER{}, &end, FILE_END)) return std::nullopt;
    return OutputFile(std::move(handle), faults, words, path, static_cast<std::int64_t>(end.QuadPart));
}

void OutputFile::WriteAll(std::string_view bytes) {
    // One call writes the whole content of any message below 1 GiB.
    while (!bytes.empty()) {
        const std::size_t wanted = WritableBytes(std::min(bytes.size(), kMaxTransfer));
        if (wanted == 0) throw WriteFailure(ERROR_DISK_FULL);
        DWORD put = 0;
        if (!WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(wanted), &put, nullptr)) {
            throw WriteFailure(static_cast<int>(GetLastError()));
        }
        if (put == 0) throw WriteFailure(ERROR_DISK_FULL);
        bytes.remove_prefix(put);
        size_ += put;
    }
}

bool OutputFile::CutTo(std::int64_t size) noexcept {
    LARGE_INTEGER target{};
    target.QuadPart = size;
    if (!SetFilePointerEx(handle_.get(), target, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_.get()))
        return false;
    size_ = size;
    return true;
}

void OutputFile::Close() {
    if (!handle_) return;
    if (CloseHandle(handle_.release()) == 0) throw WriteFailure(static_cast<int>(GetLastError()));
    if (faults_ && faults_->closeFails) throw WriteFailure(ERROR_WRITE_FAULT);
}

}  // namespace qb
