#include "textstream/textrules.hpp"
#include "textstream/vectors.hpp"

namespace textstream {

#ifdef TEXTSTREAM_SSE2
namespace {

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

// The bytes the rules look at a step: one register of sixteen, or two side
// by side.  Two suit lines of a few dozen bytes, whose line end is then
// mostly found in the first step; one serves where less is left.
struct group16 {
    static constexpr std::size_t size = 16;
    __m128i v;
    explicit group16(const unsigned char* p) noexcept : v(load(p)) {}
    void store_at(unsigned char* p) const noexcept { store(p, v); }
    unsigned matches(unsigned char b) const noexcept { return ::textstream::matches(v, b); }
};

struct group32 {
    static constexpr std::size_t size = 32;
    __m128i lo, hi;
    explicit group32(const unsigned char* p) noexcept : lo(load(p)), hi(load(p + 16)) {}
    void store_at(unsigned char* p) const noexcept
    {
        store(p, lo);
        store(p + 16, hi);
    }
    unsigned matches(unsigned char b) const noexcept
    {
        return ::textstream::matches(lo, b) | ::textstream::matches(hi, b) << 16;
    }
};

// The whole group is stored, and the output moves on by the bytes before
// the first CR only, so a group with a CR is taken up again just after it.
// A store never passes the last byte that stays.
template <class Group>
inline void drop_cr_groups(unsigned char*& out, const unsigned char*& p, const unsigned char* end) noexcept
{
    if (static_cast<std::size_t>(end - p) < Group::size)
        return;
    for (const unsigned char* const last = end - Group::size; p <= last;) {
        const Group g(p);
        g.store_at(out);
        const unsigned mask = g.matches(CR);
        if (mask == 0) {
            p += Group::size;
            out += Group::size;
        } else {
            const unsigned k = lowest(mask);
            p += k + 1;
            out += k;
        }
    }
}

// The same walk, but a group with an LF gets CR LF in its place.  A group
// adds one byte to its own at the most, and is stored whole only while that
// leaves the output within full.
template <class Group>
inline void expand_lf_groups(unsigned char*& out, unsigned char* full, const unsigned char*& p,
                             const unsigned char* end) noexcept
{
    if (static_cast<std::size_t>(end - p) < Group::size || static_cast<std::size_t>(full - out) < Group::size + 2)
        return;
    const unsigned char* const last = end - Group::size;
    unsigned char* const out_last = full - (Group::size + 2);
    while (p <= last && out <= out_last) {
        const Group g(p);
        g.store_at(out);
        const unsigned mask = g.matches(LF);
        if (mask == 0) {
            p += Group::size;
            out += Group::size;
        } else {
            const unsigned k = lowest(mask);
            out += k;
            out[0] = CR;
            out[1] = LF;
            out += 2;
            p += k + 1;
        }
    }
}

// The last stretch of the room, short of a whole group and the CR LF it may
// take: each group is stored whole, its end landing in the slack past full
// at worst, and the output moves on only by what fits.
inline void expand_lf_last(unsigned char*& out, unsigned char* full, const unsigned char*& p,
                           const unsigned char* end) noexcept
{
    while (static_cast<std::size_t>(end - p) >= group16::size && out != full) {
        const group16 g(p);
        g.store_at(out);
        const auto left = static_cast<std::size_t>(full - out);
        const unsigned mask = g.matches(LF);
        const std::size_t k = mask == 0 ? group16::size : lowest(mask);
        if (k >= left) {
            p += left;
            out = full;
        } else if (mask == 0) {
            p += k;
            out += k;
        } else if (k + 2 > left) {
            p += k;
            out += k;
            return;
        } else {
            out += k;
            out[0] = CR;
            out[1] = LF;
            out += 2;
            p += k + 1;
        }
    }
}

} // namespace
#endif

std::size_t drop_cr(unsigned char* dst, const unsigned char* src, std::size_t n) noexcept
{
    const unsigned char* p = src;
    const unsigned char* const end = src + n;
    unsigned char* out = dst;
#ifdef TEXTSTREAM_SSE2
    drop_cr_groups<group32>(out, p, end);
    drop_cr_groups<group16>(out, p, end);
    for (; p < end; ++p) {
        *out = *p;
        out += *p != CR;
    }
#else
    // Without vector registers, the string instructions find each CR and
    // move the run before it.
    while (p < end) {
        const auto left = static_cast<std::size_t>(end - p);
        p += copy_until(out, p, left, CR) != left;
    }
#endif
    return static_cast<std::size_t>(out - dst);
}

std::size_t expand_lf(unsigned char* dst, std::size_t room, const unsigned char* src, std::size_t n,
                      std::size_t& taken) noexcept
{
    const unsigned char* p = src;
    const unsigned char* const end = src + n;
    unsigned char* out = dst;
    unsigned char* const full = dst + room;
#ifdef TEXTSTREAM_SSE2
    expand_lf_groups<group32>(out, full, p, end);
    expand_lf_groups<group16>(out, full, p, end);
    expand_lf_last(out, full, p, end);
#else
    // Each run before an LF moves whole, as far as the room takes it with
    // a CR LF after it; the byte loop below finishes where the room ends.
    while (p < end && full - out >= 2) {
        const auto left = static_cast<std::size_t>(end - p);
        const auto space = static_cast<std::size_t>(full - out) - 2;
        const std::size_t most = left < space ? left : space;
        if (copy_until(out, p, most, LF) == most)
            break;
        out[0] = CR;
        out[1] = LF;
        out += 2;
        ++p;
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
