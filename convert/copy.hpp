// The copy at the heart of both programs: every byte of the source to the
// destination, one byte value put in place of another.
#pragma once

#include "textstream/fstream.hpp"
#include "textstream/textrules.hpp"
#include "textstream/vectors.hpp"

#include <cstddef>

namespace convert {

constexpr unsigned char FIELD_MARK = 0xFE;
// The byte that ends a record in the database's own files: the converters
// pass it through as any other byte, and fmedit keeps it from being typed.
constexpr unsigned char RECORD_MARK = 0xFF;
using textstream::LF;

// What each byte becomes: itself, but for the one looked for.  A lookup
// costs one load, where a compare and a conditional move cost two.
template <unsigned char Look, unsigned char Put>
struct swap_table {
    unsigned char to[256];
    constexpr swap_table() noexcept : to()
    {
        for (int b = 0; b < 256; ++b)
            to[b] = static_cast<unsigned char>(b == Look ? Put : b);
    }
};

template <unsigned char Look, unsigned char Put>
inline constexpr swap_table<Look, Put> swapped{};

#ifdef TEXTSTREAM_SSE2
// Where a byte of v equals the one looked for, XOR with (Look ^ Put) turns
// it into its replacement; the others stay as they are.
template <unsigned char Look, unsigned char Put>
inline void swap16(unsigned char* dst, const unsigned char* src) noexcept
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i hit = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Look)));
    const __m128i flip = _mm_and_si128(hit, _mm_set1_epi8(static_cast<char>(Look ^ Put)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_xor_si128(v, flip));
}
#endif

// Thirty-two bytes a step, then sixteen; the last sixteen bytes of the run
// are done once more, ending where the run ends, which maps the bytes left
// over without a loop of single bytes (mapping a byte twice gives the same
// byte, since src and dst are different buffers).  A run shorter than
// sixteen bytes goes through the table.
template <unsigned char Look, unsigned char Put>
inline void swap_run(unsigned char* dst, const unsigned char* src, std::size_t n) noexcept
{
#ifdef TEXTSTREAM_SSE2
    if (n >= 16) {
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            swap16<Look, Put>(dst + i, src + i);
            swap16<Look, Put>(dst + i + 16, src + i + 16);
        }
        if (i + 16 <= n)
            swap16<Look, Put>(dst + i, src + i);
        swap16<Look, Put>(dst + n - 16, src + n - 16);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = swapped<Look, Put>.to[src[i]];
#else
    // Without vector registers, the string instructions find each byte
    // looked for and move the run before it.
    while (n != 0) {
        const std::size_t run = textstream::copy_until(dst, src, n, Look);
        if (run == n)
            return;
        *dst++ = Put;
        ++src;
        n -= run + 1;
    }
#endif
}

// Each step maps as many bytes as the get area holds and the put area has
// room for, straight from one buffer into the other; only where one of them
// is empty or full does a byte go through get and put, which read or write a
// block.  So the files see the same reads and writes, in the same order, as
// a copy of one byte at a time.  The destination's state is tested before
// every step, so that no byte is read once a write has failed.
//
// With LeaveOutFinal, one Look that ends the source (its last byte, or the
// last before the end-of-file mark) is left out, as the line end that ends
// a text's last line stands for no field mark: a Look at the end of a step
// waits, byte by byte, until the byte after it is known.
template <unsigned char Look, unsigned char Put, bool LeaveOutFinal = false>
void copy(textstream::ifstream& source, textstream::ofstream& dest) noexcept
{
    textstream::filebuf& in = *source.rdbuf();
    textstream::filebuf& out = *dest.rdbuf();
    while (dest) {
        const auto got = static_cast<std::size_t>(in.egptr() - in.gptr());
        const auto room = static_cast<std::size_t>(out.epptr() - out.pptr());
        std::size_t n = got < room ? got : room;
        if constexpr (LeaveOutFinal) {
            if (n != 0 && static_cast<unsigned char>(in.gptr()[n - 1]) == Look)
                --n;
        }
        if (n != 0) {
            swap_run<Look, Put>(out.pptr(), in.gptr(), n);
            in.gbump(n);
            out.pbump(n);
            continue;
        }
        char ch = 0;
        if (!source.get(ch))
            break;
        if constexpr (LeaveOutFinal) {
            while (static_cast<unsigned char>(ch) == Look) {
                if (!source.get(ch))
                    return;
                dest.put(static_cast<char>(Put));
            }
        }
        dest.put(static_cast<char>(swapped<Look, Put>.to[static_cast<unsigned char>(ch)]));
    }
}

} // namespace convert
