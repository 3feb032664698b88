// The stops of a run over Win32: the console's events, but for the keys
// that interrupt while the editor runs, which are the editor's.
#include "host/stops.hpp"
#include "host/windows/stop_state.hpp"

#include <atomic>
#include <windows.h>

namespace host {

using namespace win32;

namespace {

// Every event of the console is noted, but for the keys that interrupt
// while the editor runs: those reach every program of the console, and are
// the editor's own.  The closing of the console ends the process once this
// returns, whatever it answers; the text is in the user's folder for
// temporary files by then.
BOOL WINAPI note(DWORD event) noexcept
{
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && editing != 0)
        return TRUE;
    noted.store(static_cast<LONG>(event) + 1);
    return TRUE;
}

} // namespace

std::atomic<LONG> win32::noted{0};
std::atomic<LONG> win32::editing{0};

void catch_stops() noexcept
{
    ::SetConsoleCtrlHandler(note, TRUE);
}

bool stopped() noexcept
{
    return noted != 0;
}

// The event as Windows users know it.
const char* stop_name() noexcept
{
    switch (noted.load() - 1) {
    case CTRL_C_EVENT:
        return "Ctrl-C";
    case CTRL_BREAK_EVENT:
        return "Ctrl-Break";
    case CTRL_CLOSE_EVENT:
        return "the closing of the console window";
    default:
        return "the end of the session";
    }
}

} // namespace host
