// The record and the edited text over Win32: opened without waiting,
// held by a lock far past the end, and replaced or written in place.
#include "host/records.hpp"
#include "host/stops.hpp"
#include "host/windows/wide_names.hpp"
#include "host/windows/lock_file.hpp"
#include "host/windows/replace_file.hpp"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

namespace host {

using namespace win32;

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

win32::replace_file_call win32::replace_file = ::ReplaceFileW;

win32::lock_file_call win32::lock_file = ::LockFileEx;

// Opening a file never waits on this host: a pipe's name that has no
// server fails at once.
file open_record(const char* name) noexcept
{
    return open_read(name);
}

// Opened for writing, and closed at once: the host has no way to ask.
bool may_write(const char* name) noexcept
{
    return open_write(name, 0, 0).is_open();
}

const char* why_unwritable(const char* name, const char*& after) noexcept
{
    wide_name w(name);
    const DWORD attributes = w.get() != nullptr ? ::GetFileAttributesW(w.get()) : INVALID_FILE_ATTRIBUTES;
    const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    after = read_only ? " lets it be written" : nullptr;
    return read_only ? " is read-only; attrib -r " : nullptr;
}

bool is_folder(const char* name) noexcept
{
    wide_name w(name);
    const DWORD attributes = w.get() != nullptr ? ::GetFileAttributesW(w.get()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A link, or any other reparse point, is opened as itself, and refused.
file open_record_itself(const char* name) noexcept
{
    wide_name w(name);
    if (w.get() == nullptr)
        return file();
    HANDLE h = ::CreateFileW(w.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return file();
    file f(reinterpret_cast<std::intptr_t>(h));
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) == FILE_TYPE_DISK &&
        (::GetFileInformationByHandle(h, &info) == 0 ||
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0))
        return file();
    return f;
}

bool identify(const file& f, identity& id) noexcept
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!f.is_open() || ::GetFileType(handle_of(f)) != FILE_TYPE_DISK ||
        ::GetFileInformationByHandle(handle_of(f), &info) == 0)
        return false;
    if (info.dwVolumeSerialNumber == 0 && info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)
        return false;
    // The volume's serial number, a blank, and the file's index of 64 bits.
    char* p = id.mark;
    for (DWORD word : {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow}) {
        for (int shift = 28; shift >= 0; shift -= 4)
            *p++ = "0123456789abcdef"[(word >> shift) & 0xF];
        if (p == id.mark + 8)
            *p++ = ' ';
    }
    *p = '\0';
    id.names = info.nNumberOfLinks;
    return true;
}

bool is_link(const char* name) noexcept
{
    wide_name w(name);
    const DWORD attributes = w.get() != nullptr ? ::GetFileAttributesW(w.get()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The system's own name for the file the handle has open, every link and
// junction followed, in the case the disk keeps; the full path of the name
// where the system cannot tell.
const char* full_name(const file& f, const char* name) noexcept
{
    const DWORD n = ::GetFinalPathNameByHandleW(handle_of(f), nullptr, 0, FILE_NAME_NORMALIZED);
    auto* w = n != 0 ? static_cast<wchar_t*>(std::malloc((n + 1) * sizeof(wchar_t))) : nullptr;
    const char* named = nullptr;
    if (w != nullptr && ::GetFinalPathNameByHandleW(handle_of(f), w, n + 1, FILE_NAME_NORMALIZED) != 0) {
        // Shown as the user names it: \\?\C:\x as C:\x, \\?\UNC\s\x as \\s\x.
        wchar_t* shown = w;
        if (std::wcsncmp(w, L"\\\\?\\UNC\\", 8) == 0) {
            shown = w + 6;
            shown[0] = L'\\';
        } else if (std::wcsncmp(w, L"\\\\?\\", 4) == 0 && w[4] != L'\0' && w[5] == L':') {
            shown = w + 4;
        }
        named = narrow(shown);
    }
    std::free(w);
    if (named != nullptr)
        return named;
    wchar_t* whole = win32::full_name(name);
    named = whole != nullptr ? narrow(whole) : nullptr;
    std::free(whole);
    return named;
}

// A link is opened as itself, and refused: a text is a plain file.
file open_text(const char* name) noexcept
{
    return open_disk_file(name, GENERIC_READ, FILE_FLAG_OPEN_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT);
}

file open_update(const char* name) noexcept
{
    return open_disk_file(name, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OPEN_REPARSE_POINT,
                          FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT);
}

// A replace by another run moves the old file aside before the new one
// takes its name: the name may lead nowhere for a moment.
file open_to_hold(const char* name) noexcept
{
    for (int missing = 0;;) {
        file f = open_disk_file(name, GENERIC_READ, 0, 0);
        if (f.is_open() || ::GetLastError() != ERROR_FILE_NOT_FOUND || ++missing >= 100 || stopped())
            return f;
        ::Sleep(20);
    }
}

// A lock of one byte far past any record's end, which every run of fmedit
// asks for and nothing else minds: it keeps no other program from reading,
// writing or renaming the file.  It is polled for rather than waited on,
// so that a stop noted meanwhile ends the wait.
holding hold_open(const file& f) noexcept
{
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
    if (error == ERROR_SUCCESS)
        return holding::held;
    return (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) && !stopped() ? holding::not_offered
                                                                                           : holding::failed;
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

// What the disk said of the last write that stopped short: the words of
// the errors a user can do something about.
const char* disk_trouble() noexcept
{
    const DWORD error = write_error;
    write_error = 0;
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? "the disk is full"
           : error == ERROR_WRITE_PROTECT                              ? "the disk is write-protected"
                                                                       : nullptr;
}

bool remove(const char* name) noexcept
{
    wide_name w(name);
    return w.get() != nullptr && ::DeleteFileW(w.get()) != 0;
}

// A name leads to its file without links to follow.
const char* final_name(const char* name) noexcept
{
    return name;
}

} // namespace host
