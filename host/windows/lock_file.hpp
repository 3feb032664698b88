// LockFileEx, called through a pointer that a test may point at a
// stand-in: a file system that offers no locks, or one that fails them,
// cannot be brought about on demand.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace host::win32 {

using lock_file_call = BOOL(WINAPI*)(HANDLE file, DWORD flags, DWORD reserved, DWORD low, DWORD high,
                                     LPOVERLAPPED at);
extern lock_file_call lock_file;

} // namespace host::win32
