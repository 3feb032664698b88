// The two byte rules of a DOS text file, applied a block at a time.
#pragma once

#include "textstream/way.hpp"

#include <cstddef>
#include <cstring>

namespace textstream {
inline namespace TEXTSTREAM_WAY {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char EOF_MARK = 0x1A;

// Copies n bytes from src to dst, leaving out every CR; returns the count
// stored.  dst must hold n bytes, and must not overlap src, but where the
// CRs are left out as a block is read (below): there the runs move
// forward, and dst may be src itself.
std::size_t drop_cr(unsigned char* dst, const unsigned char* src, std::size_t n) noexcept;

// Where the CRs of a file read are left out.  With vector registers, as
// the bytes are put (put_swapped, below), in the same look that finds the
// line ends; without, as each block is read, where the string
// instructions move each run between two CRs within the block itself.
#ifdef VECTORS_SSE2
constexpr bool crs_left_out_on_read = false;
#else
constexpr bool crs_left_out_on_read = true;
#endif

// What one byte becomes where From is put as To.
template <unsigned char From, unsigned char To>
constexpr unsigned char swapped(unsigned char b) noexcept
{
    return b == From ? To : b;
}

// The bytes a step of put_swapped may store past the room it was given,
// and read past the end of its source.
#if defined(VECTORS_AVX2)
constexpr std::size_t put_slack = 96;
#elif defined(VECTORS_SSE2)
constexpr std::size_t put_slack = 16;
#else
constexpr std::size_t put_slack = 2;
#endif

// What put_swapped does with each byte, known when it is compiled.
template <unsigned char From, unsigned char To>
struct swap_rules {
    static constexpr bool swaps = From != To;
    // The byte looked for first, and what it becomes: a line end, or To.
    static constexpr unsigned char look = swaps ? From : LF;
    static constexpr bool look_ends_line = !swaps || To == LF;
    // An LF of the source that is not the byte looked for still ends a line.
    static constexpr bool lf_apart = look != LF;
};

#ifdef VECTORS_AVX2
// A group of bytes as it is stored: swapped, where the swap puts a byte of
// its own rather than a line end.
template <unsigned char From, unsigned char To>
VECTORS_AVX2_CODE inline __m256i put_form(__m256i v) noexcept
{
    if constexpr (swap_rules<From, To>::swaps && !swap_rules<From, To>::look_ends_line)
        return vectors::swapped32(v, From, To);
    else
        return v;
}

// One step: keep has a bit for each byte of the step that is the source's.
template <unsigned char From, unsigned char To>
VECTORS_AVX2_CODE inline void put_step32(unsigned char*& out, const unsigned char* p, unsigned keep) noexcept
{
    using namespace vectors;
    using r = swap_rules<From, To>;
    const __m256i v = load32(p);
    store32(out, put_form<From, To>(v));
    __m256i hits = equal32(v, CR);
    if constexpr (r::look_ends_line)
        hits = _mm256_or_si256(hits, equal32(v, r::look));
    if constexpr (r::lf_apart)
        hits = _mm256_or_si256(hits, equal32(v, LF));
    // Where the step's byte k goes is out + k.
    for (unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hits)) & keep; mask != 0; mask &= mask - 1) {
        const std::size_t k = lowest(mask);
        unsigned char* const at = out + k;
        if ((r::look_ends_line || r::lf_apart) && p[k] != CR) {
            at[0] = CR;
            at[1] = LF;
            store32(at + 2, put_form<From, To>(load32(p + k + 1)));
            ++out;
        } else {
            store32(at, put_form<From, To>(load32(p + k + 1)));
            --out;
        }
    }
}

// put_swapped thirty-two bytes a step, where the processor has AVX2: one
// look finds every byte of the step that needs a rule, the step is stored
// as it was loaded, and at each of those bytes, in turn, the rest of the
// step is stored again where it now goes, a byte further on (a CR LF put)
// or back (a CR left out).
template <unsigned char From, unsigned char To>
VECTORS_AVX2_CODE unsigned char* put_swapped32(unsigned char* out, const unsigned char* full,
                                                  const unsigned char*& src, const unsigned char* end) noexcept
{
    const unsigned char* p = src;
    if (end - p >= 32) {
        for (const unsigned char* const last = end - 32; p <= last && out < full; p += 32) {
            put_step32<From, To>(out, p, ~0u);
            out += 32;
        }
    }
    if (out < full && p < end) {
        const auto n = static_cast<unsigned>(end - p);
        put_step32<From, To>(out, p, (1u << n) - 1);
        out += n;
        p = end;
    }
    src = p;
    return out;
}
#endif

#ifdef VECTORS_SSE2
// One step of put_swapped16: sixteen bytes, or the bytes before the first
// that needs a rule and that byte; keep has a bit for each byte of the
// step that is the source's (the last step of a run looks at the bytes
// past its end too, and takes only those before it).
template <unsigned char From, unsigned char To>
inline void put_step16(unsigned char*& out, const unsigned char*& p, unsigned keep) noexcept
{
    using namespace vectors;
    using r = swap_rules<From, To>;
    const __m128i v = load(p);
    if constexpr (r::swaps && !r::look_ends_line)
        store(out, vectors::swapped(v, From, To));
    else
        store(out, v);
    __m128i hits = equal(v, CR);
    if constexpr (r::look_ends_line)
        hits = _mm_or_si128(hits, equal(v, r::look));
    if constexpr (r::lf_apart)
        hits = _mm_or_si128(hits, equal(v, LF));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)) & keep;
    if (mask == 0) {
        const unsigned n = keep == 0xFFFF ? 16 : lowest(~keep);
        p += n;
        out += n;
        return;
    }
    const unsigned k = lowest(mask);
    out += k;
    p += k + 1;
    if ((r::look_ends_line || r::lf_apart) && p[-1] != CR) {
        out[0] = CR;
        out[1] = LF;
        out += 2;
    }
}

// put_swapped sixteen bytes a step, with SSE2.
template <unsigned char From, unsigned char To>
inline unsigned char* put_swapped16(unsigned char* out, const unsigned char* full, const unsigned char*& src,
                                    const unsigned char* end) noexcept
{
    const unsigned char* p = src;
    while (end - p >= 16 && out < full)
        put_step16<From, To>(out, p, 0xFFFF);
    while (out < full && p < end)
        put_step16<From, To>(out, p, (1u << (end - p)) - 1);
    src = p;
    return out;
}
#else
// put_swapped without vector registers: the string instructions find the
// byte swapped and move the run before it, one field after another as far
// as the room goes; an LF that stays LF is looked for apart, once until it
// is met.
template <unsigned char From, unsigned char To>
inline unsigned char* put_swapped_plain(unsigned char* out, const unsigned char* full, const unsigned char*& src,
                                        const unsigned char* end) noexcept
{
    constexpr unsigned char look = swap_rules<From, To>::look;
    constexpr bool look_ends_line = swap_rules<From, To>::look_ends_line;
    constexpr bool lf_apart = swap_rules<From, To>::lf_apart;
    const unsigned char* p = src;
    // Each byte taken puts one at least, so no more than the room is taken,
    // nor looked at.
    if (end - p > full - out)
        end = full > out ? p + (full - out) : p;
    if constexpr (!look_ends_line && !lf_apart) {
        // Each byte taken puts exactly one, so the room needs no more
        // looking after.
        while (p < end) {
            copy_until(out, p, static_cast<std::size_t>(end - p), look);
            if (p == end)
                break;
            *out++ = To;
            ++p;
        }
        src = p;
        return out;
    }
    // The next LF that stays LF, end where there is none.
    const auto next_lf = [end](const unsigned char* from) noexcept {
        const void* at = std::memchr(from, LF, static_cast<std::size_t>(end - from));
        return at != nullptr ? static_cast<const unsigned char*>(at) : end;
    };
    const unsigned char* lf = lf_apart ? next_lf(p) : end;
    while (out < full && p < end) {
        if (lf_apart && p == lf) {
            out[0] = CR;
            out[1] = LF;
            out += 2;
            lf = next_lf(++p);
            continue;
        }
        // A run stops short of the LF and of the room only at the byte
        // looked for.
        while (out < full) {
            const auto left = static_cast<std::size_t>(lf - p);
            const auto room = static_cast<std::size_t>(full - out);
            copy_until(out, p, left < room ? left : room, look);
            if (p == lf || out == full)
                break;
            if (look_ends_line) {
                out[0] = CR;
                out[1] = LF;
                out += 2;
            } else {
                *out++ = To;
            }
            ++p;
        }
    }
    src = p;
    return out;
}
#endif

// Copies the bytes of [src, end) to out, each From as To and each byte that
// is then LF as CR LF, the output rule, with every CR of the source left
// out, the input rule, unless that was done as it was read: in one pass,
// the rules and the swap found in the same look at each group.  It stops
// at end, or once out has reached full; the last step may leave out past
// full, by put_slack bytes at the most, and may store up to put_slack
// bytes past it.  Returns where out has got to, and moves src past the
// bytes it copied.  The source must have put_slack bytes past end that
// may be read, of any value: the last group of a run is looked at whole.
template <unsigned char From, unsigned char To>
inline unsigned char* put_swapped(unsigned char* out, const unsigned char* full, const unsigned char*& src,
                                  const unsigned char* end) noexcept
{
#ifdef VECTORS_AVX2
    if (vectors::avx2())
        return put_swapped32<From, To>(out, full, src, end);
#endif
#ifdef VECTORS_SSE2
    return put_swapped16<From, To>(out, full, src, end);
#else
    return put_swapped_plain<From, To>(out, full, src, end);
#endif
}

// Copies the bytes from p on, n at most, that are below 0x80 but for LF,
// to q, and returns their count: the letters that are their own byte both
// ways in every code page and character set, for a conversion of letters
// from one stream's get area into another's put area.  Sixteen bytes a
// step, found and stored together, where the areas' room past their ends
// lets a step run over.
inline std::size_t copy_ascii(unsigned char* q, const unsigned char* p, std::size_t n) noexcept
{
    std::size_t i = 0;
#ifdef VECTORS_SSE2
    using namespace vectors;
    static_assert(put_slack >= 16, "a step may run past the end by sixteen bytes");
    for (; i < n; i += 16) {
        const __m128i v = load(p + i);
        store(q + i, v);
        const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(v)) | matches(v, LF);
        if (stop != 0)
            return i + lowest(stop) < n ? i + lowest(stop) : n;
    }
    return n;
#else
    for (; i < n && p[i] < 0x80 && p[i] != LF; ++i)
        q[i] = p[i];
    return i;
#endif
}

} // namespace TEXTSTREAM_WAY
} // namespace textstream
