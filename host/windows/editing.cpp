// The editing services over the Win32 API.
#include "host/folders.hpp"
#include "host/processes.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "host/terminal.hpp"
#include "host/drawn_names.hpp"
#include "host/drive_names.hpp"
#include "host/windows/wide_names.hpp"
#include "host/windows/lock_file.hpp"
#include "host/windows/replace_file.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

namespace host {

win32::replace_file_call win32::replace_file = ::ReplaceFileW;
win32::lock_file_call win32::lock_file = ::LockFileEx;

using namespace win32;

namespace {

std::atomic<LONG> noted{0};
std::atomic<LONG> editing{0};

// Every event of the console is noted, but for the keys that interrupt
// while the editor runs: those reach every program of the console, and are
// the editor's own.  The closing of the console ends the process once this
// returns, whatever it answers; the text is in the user's folder for
// temporary files by then.
BOOL WINAPI note(DWORD event) noexcept
{
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && editing != 0)
        return TRUE;
    noted.store(1);
    return TRUE;
}

// Removes what the folder path[0, n) holds, folders in it too; a link to a
// folder (a junction or a symbolic link) is removed as the link, never
// entered.  path has room for room characters.
void empty_folder(wchar_t* path, std::size_t n, std::size_t room) noexcept
{
    if (n + 3 > room)
        return;
    std::wmemcpy(path + n, L"\\*", 3);
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(path, &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0)
            continue;
        const std::size_t length = std::wcslen(found.cFileName);
        if (n + length + 2 > room)
            continue;
        path[n] = L'\\';
        std::wmemcpy(path + n + 1, found.cFileName, length + 1);
        ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ::DeleteFileW(path);
            continue;
        }
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            empty_folder(path, n + 1 + length, room);
        path[n + 1 + length] = L'\0';
        ::RemoveDirectoryW(path);
    } while (::FindNextFileW(h, &found) != 0);
    ::FindClose(h);
}

} // namespace

void catch_stops() noexcept
{
    ::SetConsoleCtrlHandler(note, TRUE);
}

bool stopped() noexcept
{
    return noted != 0;
}

// Opening a file never waits on this host: a pipe's name that has no
// server fails at once.
file open_record(const char* name) noexcept
{
    return open_read(name);
}

bool is_folder(const char* name) noexcept
{
    wide_name w(name);
    const DWORD attributes = w.get() != nullptr ? ::GetFileAttributesW(w.get()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// An existing file on a disk, opened with the access and flags given and
// shared every way; refused when it has any of the attributes refused.
file open_disk_file(const char* name, DWORD access, DWORD flags, DWORD refused) noexcept
{
    wide_name w(name);
    if (w.get() == nullptr)
        return file();
    HANDLE h = ::CreateFileW(w.get(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return file();
    file f(reinterpret_cast<std::intptr_t>(h));
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) != FILE_TYPE_DISK || ::GetFileInformationByHandle(h, &info) == 0 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | refused)))
        return file();
    return f;
}

} // namespace

// A link is opened as itself, and refused: a text is a plain file.
file open_text(const char* name) noexcept
{
    return open_disk_file(name, GENERIC_READ, FILE_FLAG_OPEN_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT);
}

file open_update(const char* name) noexcept
{
    return open_disk_file(name, GENERIC_READ | GENERIC_WRITE, 0, FILE_ATTRIBUTE_READONLY);
}

// A lock of one byte far past any record's end, which every run of fmedit
// asks for and nothing else minds: it keeps no other program from reading,
// writing or renaming the file.  It is polled for rather than waited on,
// so that a stop noted meanwhile ends the wait.  A run that held the file
// may have put another in its place under the name meanwhile: then that
// one is held, once it is there.
file hold(const char* name, holding& how) noexcept
{
    for (int missing = 0;;) {
        file f = open_disk_file(name, GENERIC_READ, 0, 0);
        // A replace by another run moves the old file aside before the
        // new one takes its name: the name may lead nowhere for a moment.
        if (!f.is_open() && ::GetLastError() == ERROR_FILE_NOT_FOUND && ++missing < 100 && !stopped()) {
            ::Sleep(20);
            continue;
        }
        if (!f.is_open()) {
            how = holding::no_file;
            return f;
        }
        OVERLAPPED at = {};
        at.Offset = 0;
        at.OffsetHigh = 0x7fff0000;
        DWORD error = ERROR_SUCCESS;
        for (;;) {
            const BOOL locked =
                win32::lock_file(handle_of(f), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
            error = locked != 0 ? ERROR_SUCCESS : ::GetLastError();
            if (error != ERROR_LOCK_VIOLATION || stopped())
                break;
            ::Sleep(20);
        }
        if ((error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) && !stopped()) {
            how = holding::not_offered;
            return f;
        }
        if (error != ERROR_SUCCESS) {
            how = holding::failed;
            return file();
        }
        if (same_file(f, name)) {
            how = holding::held;
            return f;
        }
    }
}

bool is_disk_file(const file& f) noexcept
{
    return f.is_open() && ::GetFileType(handle_of(f)) == FILE_TYPE_DISK;
}

// ReplaceFileW gives the new file the old one's attributes, access list
// and streams.  It cannot keep a second name (a hard link) of the old one,
// and when another program holds the old one open without sharing its
// deletion, it fails only after leaving a temporary file of its own beside
// it: both are found out first.
bool ready_to_replace(const file& record, const file&, const char* name) noexcept
{
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(handle_of(record), &info) == 0 || info.nNumberOfLinks != 1)
        return false;
    wide_name w(name);
    if (w.get() == nullptr)
        return false;
    HANDLE h = ::CreateFileW(w.get(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

bool flush_to_disk(const file& f) noexcept
{
    return ::FlushFileBuffers(handle_of(f)) != 0;
}

// The room is asked for as the file's allocation, where the new bytes are
// more than the old: a smaller allocation would cut the file.
write_over ready_to_write_over(const file& f, const file& model) noexcept
{
    const HANDLE h = handle_of(f);
    LARGE_INTEGER start, size, needed;
    start.QuadPart = 0;
    if (::SetFilePointerEx(h, start, nullptr, FILE_BEGIN) == 0)
        return write_over::failed;
    if (::GetFileSizeEx(h, &size) == 0 || ::GetFileSizeEx(handle_of(model), &needed) == 0 ||
        needed.QuadPart <= size.QuadPart)
        return write_over::ready;
    FILE_ALLOCATION_INFO room;
    room.AllocationSize = needed;
    if (::SetFileInformationByHandle(h, FileAllocationInfo, &room, sizeof room) != 0)
        return write_over::ready;
    const DWORD why = ::GetLastError();
    return why == ERROR_DISK_FULL || why == ERROR_HANDLE_DISK_FULL ? write_over::no_room : write_over::ready;
}

bool cut_here(const file& f) noexcept
{
    return ::SetEndOfFile(handle_of(f)) != 0;
}

// ReplaceFileW takes full names only.  Given a backup name, it leaves both
// files under their own names when it fails (the old one not removed,
// ERROR_UNABLE_TO_REMOVE_REPLACED, or the new one not moved,
// ERROR_UNABLE_TO_MOVE_REPLACEMENT), but for one case: the old file
// moved to the backup name and the new one not moved in its place
// (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2).  Then the old file is given its
// name back, else the new one is moved in its place, and only where both
// fail is the old one left under the backup name.
replaced replace(const char* from, const char* to, const char* aside) noexcept
{
    wchar_t* source = full_name(from);
    wchar_t* target = full_name(to);
    wchar_t* backup = full_name(aside);
    replaced how = replaced::unchanged;
    if (source != nullptr && target != nullptr && backup != nullptr) {
        if (replace_file(target, source, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0) {
            how = replaced::done;
        } else if (::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            if (::MoveFileExW(backup, target, MOVEFILE_WRITE_THROUGH) != 0)
                how = replaced::unchanged;
            else if (::MoveFileExW(source, target, MOVEFILE_WRITE_THROUGH) != 0)
                how = replaced::done;
            else
                how = replaced::aside;
        }
        if (how == replaced::done)
            ::DeleteFileW(backup);
    }
    std::free(source);
    std::free(target);
    std::free(backup);
    return how;
}

bool remove(const char* name) noexcept
{
    wide_name w(name);
    return w.get() != nullptr && ::DeleteFileW(w.get()) != 0;
}

// Symbolic links are rare on Windows, and only some users may make them:
// the name is taken as it is.
const char* final_name(const char* name) noexcept
{
    return name;
}

// Without the separator that GetTempPathW ends it with, but for a drive's
// root.
const char* temporary_folder() noexcept
{
    static const char* held = nullptr;
    wchar_t base[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
    if (held != nullptr || n == 0 || n > MAX_PATH)
        return held != nullptr ? held : "";
    if (n > 3 && base[n - 1] == L'\\')
        base[n - 1] = L'\0';
    held = narrow(base);
    return held != nullptr ? held : "";
}

const char* disk_trouble() noexcept
{
    return nullptr;
}

// The folder for temporary files of the user (TMP, TEMP or the profile's)
// is the user's own: a folder made in it is too.  It is held open without
// sharing its deletion: while it is held, no program can move it or put
// another in its place.
const char* make_private_folder(const char* prefix, file& held) noexcept
{
    wchar_t base[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
    const std::size_t plen = std::strlen(prefix);
    if (n == 0 || n > MAX_PATH)
        return nullptr;
    auto* name = static_cast<wchar_t*>(std::malloc((n + plen + 8) * sizeof(wchar_t)));
    if (name == nullptr)
        return nullptr;
    std::wmemcpy(name, base, n);
    for (std::size_t i = 0; i < plen; ++i)
        name[n + i] = static_cast<wchar_t>(prefix[i]);
    wchar_t* tail = name + n + plen;
    tail[0] = L'.';
    tail[7] = L'\0';
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    std::uint32_t seed = static_cast<std::uint32_t>(now.QuadPart ^ (now.QuadPart >> 32)) ^ ::GetCurrentProcessId();
    const char* made = nullptr;
    for (int attempt = 0; attempt < 100 && made == nullptr; ++attempt) {
        draw_name(seed, tail + 1, 6, false);
        if (::CreateDirectoryW(name, nullptr) != 0) {
            const HANDLE h = ::CreateFileW(name, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                           nullptr);
            file folder(h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(h));
            made = folder.is_open() ? narrow(name) : nullptr;
            if (made == nullptr) {
                folder = file();
                ::RemoveDirectoryW(name);
            }
            held = std::move(folder);
            break;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    std::free(name);
    return made;
}

// The folder is held as make_private_folder holds its own; a link in its
// place is refused.
const char* take_private_folder(const char* name, const char* prefix, file& held) noexcept
{
    const char* base = base_name(name);
    const std::size_t n = std::strlen(prefix);
    wide_name w(name);
    if (std::strncmp(base, prefix, n) != 0 || base[n] != '.' || w.get() == nullptr)
        return nullptr;
    HANDLE h = ::CreateFileW(w.get(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    if (::GetFileInformationByHandle(h, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::CloseHandle(h);
        return nullptr;
    }
    held = file(reinterpret_cast<std::intptr_t>(h));
    return name;
}

bool folder_in_place(const file& held, const char* name) noexcept
{
    wide_name w(name);
    if (!held.is_open() || w.get() == nullptr)
        return false;
    HANDLE h = ::CreateFileW(w.get(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION folder, named;
    const bool same = ::GetFileInformationByHandle(reinterpret_cast<HANDLE>(held.get()), &folder) != 0 &&
                      ::GetFileInformationByHandle(h, &named) != 0 &&
                      !(named.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                      folder.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                      folder.nFileIndexHigh == named.nFileIndexHigh && folder.nFileIndexLow == named.nFileIndexLow;
    ::CloseHandle(h);
    return same;
}

// The folder is let go first: a held folder cannot be removed.  It kept
// its name while it was held.
bool remove_folder(file& held, const char* name) noexcept
{
    if (held.is_open())
        close(held);
    wchar_t* folder = widen(name);
    if (folder == nullptr)
        return false;
    const std::size_t n = std::wcslen(folder);
    // Room for names of MAX_PATH characters, a few folders deep.
    const std::size_t room = n + 8 * (MAX_PATH + 1) + 3;
    auto* path = static_cast<wchar_t*>(std::malloc(room * sizeof(wchar_t)));
    if (path != nullptr) {
        std::wmemcpy(path, folder, n + 1);
        empty_folder(path, n, room);
        std::free(path);
    }
    const bool removed = ::RemoveDirectoryW(folder) != 0;
    std::free(folder);
    return removed;
}

const char* base_name(const char* name) noexcept
{
    return drive_names::base_name(name);
}

char separator() noexcept
{
    return '\\';
}

const char* variable(const char* name) noexcept
{
    wchar_t* w = widen(name);
    const DWORD n = w == nullptr ? 0 : ::GetEnvironmentVariableW(w, nullptr, 0);
    auto* value = n <= 1 ? nullptr : static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    const char* found = nullptr;
    if (value != nullptr && ::GetEnvironmentVariableW(w, value, n) + 1 == n)
        found = narrow(value);
    std::free(value);
    std::free(w);
    return found;
}

bool eight_three() noexcept
{
    return false;
}

// Notepad and the editors of this host read a Ctrl-Z as any other byte.
bool editors_stop_at_ctrl_z() noexcept
{
    return false;
}

// Notepad takes one text a run.
bool editors_take_several() noexcept
{
    return false;
}

const char* plain_editor() noexcept
{
    return "notepad";
}

// The command line is the command as given and each argument in quotes,
// which a Windows name never holds; the system looks for the program on the
// PATH.  The editor inherits the console and the standard handles.
int run_command(const char* command, const char* const* arguments, std::size_t count) noexcept
{
    std::size_t n = std::strlen(command) + 1;
    for (std::size_t i = 0; i < count; ++i)
        n += std::strlen(arguments[i]) + 3;
    auto* line = static_cast<char*>(std::malloc(n));
    if (line == nullptr)
        return -1;
    char* end = line;
    for (const char* c = command; *c != '\0'; ++c)
        *end++ = *c;
    for (std::size_t i = 0; i < count; ++i) {
        *end++ = ' ';
        *end++ = '"';
        for (const char* c = arguments[i]; *c != '\0'; ++c)
            *end++ = *c;
        *end++ = '"';
    }
    *end = '\0';
    wchar_t* wide = widen(line);
    std::free(line);
    if (wide == nullptr)
        return -1;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    editing.store(1);
    const BOOL started = ::CreateProcessW(nullptr, wide, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    std::free(wide);
    if (started == 0) {
        editing.store(0);
        return -1;
    }
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    editing.store(0);
    DWORD code = 255;
    if (::GetExitCodeProcess(pi.hProcess, &code) == 0)
        code = 255;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return code > 0x7FFFFFFF ? 255 : static_cast<int>(code);
}

bool can_ask() noexcept
{
    DWORD mode;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
           ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void forget_typed_ahead() noexcept
{
    ::FlushConsoleInputBuffer(::GetStdHandle(STD_INPUT_HANDLE));
}

// Ctrl-C breaks off a read of the console.
bool read_answer(char& c) noexcept
{
    DWORD got = 0;
    return ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) != 0 && got == 1 && noted == 0;
}

} // namespace host
