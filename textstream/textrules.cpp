#include "textstream/textrules.hpp"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TEXTRULES_SSE2 1
#endif

namespace textstream {

#ifdef TEXTRULES_SSE2
namespace {

constexpr std::size_t group = 16;

inline __m128i load(const unsigned char* p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store(unsigned char* p, __m128i v) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// One bit for each of the 16 bytes of v that equals b.
inline unsigned matches(__m128i v, unsigned char b) noexcept
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b)))));
}

inline unsigned lowest(unsigned mask) noexcept
{
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctz(mask));
#else
    unsigned k = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++k;
    }
    return k;
#endif
}

} // namespace
#endif

// Sixteen bytes at a time: the whole group is stored, and the output moves
// on by the bytes before the first CR only, so a group with a CR is taken up
// again just after it.  A store never passes the last byte that stays, which
// is why dst needs no room beyond n.
std::size_t drop_cr(unsigned char* dst, const unsigned char* src, std::size_t n) noexcept
{
    const unsigned char* p = src;
    const unsigned char* const end = src + n;
    unsigned char* out = dst;
#ifdef TEXTRULES_SSE2
    if (n >= group) {
        for (const unsigned char* const last = end - group; p <= last;) {
            __m128i v = load(p);
            store(out, v);
            unsigned mask = matches(v, CR);
            if (mask == 0) {
                p += group;
                out += group;
            } else {
                unsigned k = lowest(mask);
                p += k + 1;
                out += k;
            }
        }
    }
#endif
    for (; p < end; ++p) {
        *out = *p;
        out += *p != CR;
    }
    return static_cast<std::size_t>(out - dst);
}

// The same walk as drop_cr, but a group with an LF gets CR LF in its place.
// A group adds 17 bytes at the most, and is stored whole only while that
// leaves the output within room.
std::size_t expand_lf(unsigned char* dst, std::size_t room, const unsigned char* src, std::size_t n,
                      std::size_t& taken) noexcept
{
    const unsigned char* p = src;
    const unsigned char* const end = src + n;
    unsigned char* out = dst;
    unsigned char* const full = dst + room;
#ifdef TEXTRULES_SSE2
    if (n >= group && room >= group + 2) {
        const unsigned char* const last = end - group;
        unsigned char* const out_last = full - (group + 2);
        while (p <= last && out <= out_last) {
            __m128i v = load(p);
            store(out, v);
            unsigned mask = matches(v, LF);
            if (mask == 0) {
                p += group;
                out += group;
            } else {
                unsigned k = lowest(mask);
                out += k;
                out[0] = CR;
                out[1] = LF;
                out += 2;
                p += k + 1;
            }
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == LF) {
            if (full - out < 2)
                break;
            *out++ = CR;
        } else if (out == full) {
            break;
        }
        *out++ = *p;
    }
    taken = static_cast<std::size_t>(p - src);
    return static_cast<std::size_t>(out - dst);
}

} // namespace textstream
