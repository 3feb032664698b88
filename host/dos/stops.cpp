// The stops of a run over DOS: Ctrl-C and Ctrl-Break, as the Ctrl-C
// handler of the start-up notes them.
#include "host/stops.hpp"

#include "doscrt/dos.hpp"

namespace host {

void catch_stops() noexcept
{
    dos_breaks = 1;
}

bool stopped() noexcept
{
    return dos_break_seen != 0;
}

const char* stop_name() noexcept
{
    return "Ctrl-C";
}

} // namespace host
