// The questions in the console over Win32.
#include "host/terminal.hpp"
#include "host/windows/stop_state.hpp"

#include <windows.h>

namespace host {

using namespace win32;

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
    const bool read = ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) != 0 && got == 1;
    // The system tells of the key in a thread of its own, which may come
    // a moment after the read was broken off: the stop is waited for, so
    // that the run ends on it, as at any other moment.
    for (int wait = 0; !read && noted == 0 && wait < 50; ++wait)
        ::Sleep(10);
    return read && noted == 0;
}

// The terminal folds a long line itself.
unsigned screen_width() noexcept
{
    return 0;
}

// A question is answered by a line.
bool answers_take_one_key() noexcept
{
    return false;
}

} // namespace host
