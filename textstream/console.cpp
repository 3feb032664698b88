#include "textstream/console.hpp"

namespace textstream {

ostream cout(filebuf::console::output);
ostream cerr(filebuf::console::error);

void exit(int status) noexcept
{
    cout.flush();
    host::exit(status);
}

} // namespace textstream
