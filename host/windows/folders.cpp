// The folder of the edited text over Win32: made in the user's folder for
// temporary files, held open so that nothing can move it, and emptied.
#include "host/folders.hpp"
#include "host/shared/drive_names.hpp"
#include "host/shared/drawn_names.hpp"
#include "host/windows/wide_names.hpp"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

namespace host {

using namespace win32;

namespace {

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

// Without the separator that GetTempPathW ends it with, but for a drive's
// root.
// A file or folder made takes the access list of the folder it is made
// in, whatever this run does.
void keep_made_files_private() noexcept {}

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
    wide_name w(name);
    if (!drawn_for(base_name(name), prefix, false) || w.get() == nullptr)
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

// The folder is emptied while it is held, and so cannot be moved, nor
// another put in its place under its name (a junction that leads
// elsewhere); it is let go only to be removed itself, which a held folder
// cannot be, and which removes a link put there meanwhile as the link.
bool remove_folder(file& held, const char* name) noexcept
{
    wchar_t* folder = widen(name);
    const bool in_place = folder != nullptr && folder_in_place(held, name);
    if (in_place) {
        const std::size_t n = std::wcslen(folder);
        // Room for names of MAX_PATH characters, a few folders deep.
        const std::size_t room = n + 8 * (MAX_PATH + 1) + 3;
        auto* path = static_cast<wchar_t*>(std::malloc(room * sizeof(wchar_t)));
        if (path != nullptr) {
            std::wmemcpy(path, folder, n + 1);
            empty_folder(path, n, room);
            std::free(path);
        }
    }
    if (held.is_open())
        close(held);
    const bool removed = in_place && ::RemoveDirectoryW(folder) != 0;
    std::free(folder);
    return removed;
}

// The file is open to this run alone for writing: another run's open for
// writing fails for sharing, and it reads the process number instead.  The
// system closes the handle when the process ends, however it ends.
file hold_edit(const file&, const char* name, taking& how, unsigned long& holder) noexcept
{
    how = taking::failed;
    holder = 0;
    wide_name w(name);
    if (w.get() == nullptr)
        return file();
    HANDLE h = ::CreateFileW(w.get(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) {
        how = taking::by_another;
        HANDLE other = ::CreateFileW(w.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        char number[24] = {};
        DWORD got = 0;
        if (other != INVALID_HANDLE_VALUE && ::ReadFile(other, number, sizeof number - 1, &got, nullptr) != 0)
            holder = std::strtoul(number, nullptr, 10);
        if (other != INVALID_HANDLE_VALUE)
            ::CloseHandle(other);
        return file();
    }
    if (h == INVALID_HANDLE_VALUE)
        return file();
    file f(reinterpret_cast<std::intptr_t>(h));
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(h, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return file();
    char number[24];
    unsigned long pid = ::GetCurrentProcessId();
    int n = 0;
    char digits[24];
    do
        digits[n++] = static_cast<char>('0' + pid % 10);
    while ((pid /= 10) != 0);
    for (int i = 0; i < n; ++i)
        number[i] = digits[n - 1 - i];
    number[n++] = '\n';
    DWORD put = 0;
    if (::SetEndOfFile(h) == 0 || ::WriteFile(h, number, static_cast<DWORD>(n), &put, nullptr) == 0 ||
        put != static_cast<DWORD>(n))
        return file();
    how = taking::held;
    return f;
}

bool eight_three() noexcept
{
    return false;
}

const char* base_name(const char* name) noexcept
{
    return base_after_drive(name);
}

char separator() noexcept
{
    return '\\';
}

} // namespace host
