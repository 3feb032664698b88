/*
 * Sets up both console streams, open from the start, and flushes cout before the process ends.
 */
#include "textstream/console.hpp"

namespace textstream {
inline namespace TEXTSTREAM_WAY {

ostream cout(filebuf::console::output);
ostream cerr(filebuf::console::error);

void exit(int status) noexcept
{
    cout.flush();
    host::exit(status);
}

} // namespace TEXTSTREAM_WAY
} // namespace textstream
