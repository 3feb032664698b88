// The stops of a run over POSIX: the signals it notes, and what each was
// before, for the editor to start with.
#include "host/stops.hpp"
#include "host/posix/stop_state.hpp"

#include <csignal>

namespace host {

namespace posix {

struct sigaction before[4];
volatile std::sig_atomic_t noted = 0;

void note(int sig) noexcept
{
    noted = sig;
}

// A stop ignored when fmedit started (as nohup ignores a hangup) stays
// ignored; the others are noted.
void set_stop(int index, void (*handler)(int)) noexcept
{
    if (before[index].sa_handler == SIG_IGN)
        return;
    struct sigaction sa = {};
    sa.sa_handler = handler;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(stops[index], &sa, nullptr);
}

} // namespace posix

using namespace posix;

// A child's end must be waited for: a SIGCHLD that the parent left ignored
// would have the system reap the editor before its status is known.
void catch_stops() noexcept
{
    ::signal(SIGCHLD, SIG_DFL);
    for (int i = 0; i < 4; ++i)
        ::sigaction(stops[i], nullptr, &before[i]);
    for (int i = 0; i < 4; ++i)
        set_stop(i, note);
}

bool stopped() noexcept
{
    return noted != 0;
}

const char* stop_name() noexcept
{
    return "a signal";
}

} // namespace host
