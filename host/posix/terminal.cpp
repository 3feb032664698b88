// The questions on the terminal over POSIX.
#include "host/terminal.hpp"
#include "host/posix/stop_state.hpp"

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace host {

using namespace posix;

bool can_ask() noexcept
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

void forget_typed_ahead() noexcept
{
    ::tcflush(STDIN_FILENO, TCIFLUSH);
}

bool read_answer(char& c) noexcept
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR && noted == 0)
            continue;
        return got == 1 && noted == 0;
    }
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
