// The terminal of POSIX systems and Windows, which the two hosts share: it
// folds a long line itself, a question is answered by a line, and what
// stops a run is a signal, or what Windows counts as one.
#include "host/stops.hpp"
#include "host/terminal.hpp"

namespace host {

unsigned screen_width() noexcept
{
    return 0;
}

bool answers_take_one_key() noexcept
{
    return false;
}

const char* stop_name() noexcept
{
    return "a signal";
}

} // namespace host
