// What a run noted of the console's events, and whether its editor runs:
// shared by the stops themselves, the editor, while which the keys that
// interrupt are its own, and the questions, which a stop breaks off.
#pragma once

#include <atomic>
#include <windows.h>

namespace host::win32 {

// The console event noted as a stop, plus one; 0 before any.
extern std::atomic<LONG> noted;

// 1 while the editor runs.
extern std::atomic<LONG> editing;

} // namespace host::win32
