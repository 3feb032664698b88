// The environment over DOS, read from the program's own block.
#include "host/environment.hpp"

#include "doscrt/dos.hpp"

#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// A copy of a string, held until the program ends.
char* held_copy(const char* s, std::size_t n) noexcept
{
    auto* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy != nullptr) {
        std::memcpy(copy, s, n);
        copy[n] = '\0';
    }
    return copy;
}

} // namespace

// The environment's strings follow one another, each NAME=value, until an
// empty one.
const char* variable(const char* name) noexcept
{
    const unsigned env = ::dos::prefix_word(0x2c);
    const std::size_t n = std::strlen(name);
    if (env == 0)
        return nullptr;
    for (unsigned at = 0; at < 0x8000 && ::dos::far_byte(env, at) != 0;) {
        unsigned i = 0;
        while (i < n && ::dos::far_byte(env, at + i) == static_cast<unsigned char>(name[i]))
            ++i;
        const bool match = i == n && ::dos::far_byte(env, at + i) == '=';
        unsigned end = at;
        while (::dos::far_byte(env, end) != 0 && end < 0x8000)
            ++end;
        if (match && end > at + n + 1) {
            char value[128];
            const unsigned length = end - (at + n + 1) < sizeof value ? end - (at + n + 1) : sizeof value - 1;
            ::dos::far_read(env, at + n + 1, value, length);
            return held_copy(value, length);
        }
        at = end + 1;
    }
    return nullptr;
}

} // namespace host
