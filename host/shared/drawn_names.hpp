// Names that no other run is likely to pick, for the folders and files a
// run makes where another may make its own: letters and digits drawn from
// a seed that each name steps on.  Shared by the hosts that have no call
// for it (Windows and DOS); a name taken already is drawn again.
#pragma once

#include <cstdint>
#include <cstring>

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

// Whether base is named as make_private_folder(prefix) names a folder on
// every host: prefix, a dot and six letters or digits; where names are
// 8.3, the first two letters of prefix and six, in either case.
inline bool drawn_for(const char* base, const char* prefix, bool eight_three) noexcept
{
    const auto upper = [](char c) { return static_cast<char>(c & ~0x20); };
    const std::size_t n = std::strlen(prefix);
    if (eight_three)
        return upper(base[0]) == upper(prefix[0]) && upper(base[1]) == upper(prefix[1]) && std::strlen(base) == 8;
    return std::strncmp(base, prefix, n) == 0 && base[n] == '.' && std::strlen(base) == n + 7;
}

} // namespace host
