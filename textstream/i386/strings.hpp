// Finding a byte and moving a run with the string instructions, inline,
// for the builds without vector registers (the DOS programs, for a 386):
// a run between two marks of a short field then costs a few instructions
// besides the string instructions themselves, where a call of memchr and
// one of memcpy cost dozens.  Other machines go through the C library.
#pragma once

#include <cstddef>
#include <cstring>

namespace textstream {

// The index of the first byte c in p[0, n), or n when there is none.
inline std::size_t find_byte(const unsigned char* p, std::size_t n, unsigned char c) noexcept
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    if (n == 0)
        return 0;
    const unsigned char* at = p;
    std::size_t left = n;
    asm("repne scasb" : "+D"(at), "+c"(left) : "a"(c) : "memory", "cc");
    return at[-1] == c ? static_cast<std::size_t>(at - 1 - p) : n;
#else
    const void* hit = std::memchr(p, c, n);
    return hit != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p) : n;
#endif
}

// Copies n bytes; the two areas do not overlap.  Four bytes a step, then
// the one to three left.
inline void move_bytes(unsigned char* dst, const unsigned char* src, std::size_t n) noexcept
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    std::size_t words = n / 4, rest = n % 4;
    asm volatile("rep movsl\n\tmovl %k3, %k2\n\trep movsb"
                 : "+D"(dst), "+S"(src), "+c"(words)
                 : "r"(rest)
                 : "memory");
#else
    std::memcpy(dst, src, n);
#endif
}

// Copies the bytes of src before its first byte c, n at most, to dst, and
// moves both past them; returns their count, n when src[0, n) holds no c.
// One scan and one move, with no register to save between them.
inline std::size_t copy_until(unsigned char*& dst, const unsigned char*& src, std::size_t n, unsigned char c) noexcept
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    if (n == 0)
        return 0;
    std::size_t run;
    asm volatile(
#if defined(__x86_64__)
        "movq %%rsi, %%rdi\n\t"
        "repne scasb\n\t"
        "jne 1f\n\t"
        "decq %%rdi\n"
        "1:\tmovq %%rdi, %%rcx\n\t"
        "subq %%rsi, %%rcx\n\t"
        "movq %%rcx, %0\n\t"
        "movq %%rdx, %%rdi\n\t"
        "shrq $2, %%rcx\n\t"
        "rep movsl\n\t"
        "movq %0, %%rcx\n\t"
        "andq $3, %%rcx\n\t"
#else
        "movl %%esi, %%edi\n\t"
        "repne scasb\n\t"
        "jne 1f\n\t"
        "decl %%edi\n"
        "1:\tmovl %%edi, %%ecx\n\t"
        "subl %%esi, %%ecx\n\t"
        "movl %%ecx, %0\n\t"
        "movl %%edx, %%edi\n\t"
        "shrl $2, %%ecx\n\t"
        "rep movsl\n\t"
        "movl %0, %%ecx\n\t"
        "andl $3, %%ecx\n\t"
#endif
        "rep movsb"
        : "=&r"(run), "+S"(src), "+c"(n), "+d"(dst)
        : "a"(c)
        : "memory", "cc", "di");
    dst += run;
    return run;
#else
    const std::size_t run = find_byte(src, n, c);
    move_bytes(dst, src, run);
    dst += run;
    src += run;
    return run;
#endif
}

} // namespace textstream
