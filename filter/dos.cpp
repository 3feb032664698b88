// On DOS, which git does not run on, fmedit is no filter of git's: the
// options are refused by name, and none of the filter is in FMEDIT.COM.
#include "filter/filter.hpp"

#include "edit/say.hpp"

#include <cstring>

namespace filter {

bool asked(int argc, char** argv) noexcept
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--filter") == 0)
            return true;
    }
    return false;
}

int run(int, char**, const convert::program&) noexcept
{
    edit::say_line({"fmedit --filter is for git, which does not run on DOS"});
    return 255;
}

} // namespace filter
