// Names that no other run is likely to pick, for the folders and files a
// run makes where another may make its own: letters and digits drawn from
// a seed that each name steps on.  Shared by the hosts that have no call
// for it (Windows and DOS); a name taken already is drawn again.
#pragma once

#include <cstdint>

namespace host {

template <class Char>
void draw_name(std::uint32_t& seed, Char* out, int n, bool upper) noexcept
{
    seed = seed * 1103515245u + 12345u;
    std::uint32_t v = seed;
    for (int i = 0; i < n; ++i, v /= 36) {
        const char c = "abcdefghijklmnopqrstuvwxyz0123456789"[v % 36];
        out[i] = static_cast<Char>(upper && c >= 'a' ? c - 'a' + 'A' : c);
    }
}

} // namespace host
