// What the hosts that run the programs natively (POSIX, Windows) share of
// the process helpers: names as they are, quoted where a command line
// takes them.
#include "process.hpp"

#include <cctype>

namespace testing_support {

std::string command_word(const std::string& name)
{
    return "\"" + name + "\"";
}

std::string typed_word(const std::string& name)
{
#ifdef _WIN32
    return name.find_first_of(" \t&|<>^()%!;,=") == std::string::npos ? name : "\"" + name + "\"";
#else
    const std::string plain = "%+,-./:=@_";
    bool quoted = name.empty();
    std::string word = "'";
    for (char c : name) {
        quoted = quoted || !(std::isalnum(static_cast<unsigned char>(c)) || plain.find(c) != std::string::npos);
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted ? word + "'" : name;
#endif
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
