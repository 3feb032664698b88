#include "textstream/textrules.hpp"

namespace textstream {
inline namespace TEXTSTREAM_WAY {

#ifdef VECTORS_SSE2
namespace {

using namespace vectors;

// The bytes the rule looks at a step: one register of sixteen, or two side
// by side.  Two suit lines of a few dozen bytes, whose CR is then mostly
// found in the first step; one serves where less is left.
struct group16 {
    static constexpr std::size_t size = 16;
    __m128i v;
    explicit group16(const unsigned char* p) noexcept : v(load(p)) {}
    void store_at(unsigned char* p) const noexcept { store(p, v); }
    unsigned matches(unsigned char b) const noexcept { return vectors::matches(v, b); }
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
        return vectors::matches(lo, b) | vectors::matches(hi, b) << 16;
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

} // namespace
#endif

std::size_t drop_cr(unsigned char* dst, const unsigned char* src, std::size_t n) noexcept
{
    const unsigned char* p = src;
    const unsigned char* const end = src + n;
    unsigned char* out = dst;
#ifdef VECTORS_SSE2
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
        copy_until(out, p, static_cast<std::size_t>(end - p), CR);
        p += p != end;
    }
#endif
    return static_cast<std::size_t>(out - dst);
}

} // namespace TEXTSTREAM_WAY
} // namespace textstream
