// ReplaceFileW, called through a pointer that a test may point at a
// stand-in: the states it leaves when only its second step fails cannot be
// brought about on demand.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace host::win32 {

using replace_file_call = BOOL(WINAPI*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                                        LPVOID exclude, LPVOID reserved);
extern replace_file_call replace_file;

} // namespace host::win32
