// The vector registers of the x86 that a unit may use: SSE2, sixteen bytes
// a step, where the target has it (every x86-64) and the build does not
// ask for the plain way (FMCONVERT_NO_VECTORS); and AVX2, thirty-two a
// step, for code that asks the processor found at start-up (unless the
// build says FMCONVERT_NO_AVX2).  With them, the few steps that every
// scan here is made of.
#pragma once

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(FMCONVERT_NO_VECTORS)
#include <emmintrin.h>
#define VECTORS_SSE2 1
#if defined(__GNUC__) && defined(__x86_64__) && !defined(FMCONVERT_NO_AVX2)
#include <cpuid.h>
#include <immintrin.h>
#define VECTORS_AVX2 1
#define VECTORS_AVX2_CODE __attribute__((target("avx2,bmi")))
#endif
#endif

#ifdef VECTORS_SSE2
namespace vectors {

inline __m128i load(const unsigned char* p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store(unsigned char* p, __m128i v) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline __m128i equal(__m128i v, unsigned char b) noexcept
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b)));
}

// One bit for each of the 16 bytes of v that equals b.
inline unsigned matches(__m128i v, unsigned char b) noexcept
{
    return static_cast<unsigned>(_mm_movemask_epi8(equal(v, b)));
}

// Where a byte of v equals from, XOR with (from ^ to) turns it into to;
// the others stay as they are.
inline __m128i swapped(__m128i v, unsigned char from, unsigned char to) noexcept
{
    return _mm_xor_si128(v, _mm_and_si128(equal(v, from), _mm_set1_epi8(static_cast<char>(from ^ to))));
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

#ifdef VECTORS_AVX2
// Whether the processor has AVX2, and BMI1, which every processor with AVX2
// has had, and the system keeps the wide registers: asked the first time,
// with three questions of the processor (each a trip to the hypervisor in
// a virtual machine, which a short run feels), not at start-up.
inline bool avx2() noexcept
{
    static int known = -1;
    if (known < 0) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        known = 0;
        if (__get_cpuid_max(0, nullptr) >= 7 && __get_cpuid(1, &a, &b, &c, &d) && (c & bit_OSXSAVE) &&
            (c & bit_AVX)) {
            unsigned low = 0, high = 0;
            asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
            if ((low & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d))
                known = (b & bit_AVX2) && (b & bit_BMI) ? 1 : 0;
        }
    }
    return known != 0;
}

VECTORS_AVX2_CODE inline __m256i load32(const unsigned char* p) noexcept
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

VECTORS_AVX2_CODE inline void store32(unsigned char* p, __m256i v) noexcept
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

VECTORS_AVX2_CODE inline __m256i equal32(__m256i v, unsigned char b) noexcept
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(b)));
}

VECTORS_AVX2_CODE inline __m256i swapped32(__m256i v, unsigned char from, unsigned char to) noexcept
{
    return _mm256_xor_si256(v, _mm256_and_si256(equal32(v, from), _mm256_set1_epi8(static_cast<char>(from ^ to))));
}
#endif

} // namespace vectors
#endif
