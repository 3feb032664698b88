// What the hosts that run the programs natively (POSIX, Windows) share of
// the process helpers: names as they are, quoted where a command line
// takes them.
#include "process.hpp"

namespace testing_support {

std::string command_word(const std::string& name)
{
    return "\"" + name + "\"";
}

bool eight_three_names()
{
    return false;
}

std::string as_test_names(const std::string& text)
{
    return text;
}

} // namespace testing_support
