// fmedit with one host call put out of order by a stand-in, for what no
// file system brings about on demand: a lock it cannot give, a replace
// that fails half way.  FMEDIT_SEAM names the stand-in (on Windows the
// command line is read from the system, whole, and is fmedit's alone).
#include "edit/edit.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include "host/windows/lock_file.hpp"
#include "host/windows/replace_file.hpp"

#include <windows.h>
#else
#include "host/posix/lock_file.hpp"
#endif

namespace {

constexpr convert::program fmedit = {"fmedit record...", "Edit a record", "", "FMEDIT completed", 1};

#ifdef _WIN32
BOOL WINAPI refused_lock(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED)
{
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// The old record moved to the backup name, and then neither it nor the
// new one moved back to the record's name, where another program has put
// an empty file of its own.
BOOL WINAPI half_replace(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID, LPVOID)
{
    ::MoveFileW(replaced, backup);
    ::CloseHandle(::CreateFileW(replaced, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
}

// The old record not removed, both files left as they were.
BOOL WINAPI no_replace(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID)
{
    ::SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
    return FALSE;
}

// The same, with the new record held open by another program that lets
// it be read but not removed, until the process ends.
BOOL WINAPI no_replace_held(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID, LPVOID)
{
    ::CreateFileW(replacement, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return no_replace(replaced, replacement, backup, flags, nullptr, nullptr);
}

bool put_in(const char* seam)
{
    if (std::strcmp(seam, "hold") == 0)
        host::win32::lock_file = refused_lock;
    else if (std::strcmp(seam, "aside") == 0)
        host::win32::replace_file = half_replace;
    else if (std::strcmp(seam, "no-replace") == 0)
        host::win32::replace_file = no_replace;
    else if (std::strcmp(seam, "no-replace-held") == 0)
        host::win32::replace_file = no_replace_held;
    else
        return std::strcmp(seam, "none") == 0;
    return true;
}
#else
int refused_lock(int, int) noexcept
{
    errno = ENOLCK;
    return -1;
}

bool put_in(const char* seam)
{
    if (std::strcmp(seam, "hold") == 0)
        host::posix::lock_file = refused_lock;
    else
        return std::strcmp(seam, "none") == 0;
    return true;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    const char* seam = std::getenv("FMEDIT_SEAM");
    if (seam == nullptr || !put_in(seam))
        return 2;
    return edit::run(argc, argv, fmedit);
}
