// What POSIX systems and Windows answer alike, where DOS answers its own:
// the terminal folds a long line itself and a question is answered by a
// line; the editors read a text to its end, Ctrl-Z or not; and no call
// reports a disk's trouble beside its own failure.
#include "host/processes.hpp"
#include "host/records.hpp"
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

bool editors_stop_at_ctrl_z() noexcept
{
    return false;
}

} // namespace host
