// Copying a run up to a byte with the string instructions, inline, for the
// builds without vector registers (the DOS programs, for a 386): a run
// between two marks of a short field then costs a few instructions besides
// the string instructions themselves, where a call of memchr and one of
// memcpy cost dozens.  Other machines go through the C library.
#pragma once

#include <cstddef>
#include <cstring>

namespace textstream {

// Copies the bytes of src before its first byte c, n at most, to dst, and
// moves both past them; returns their count, n when src[0, n) holds no c.
// One scan and one move, four bytes a step, with no register to save
// between them.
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
    const void* hit = std::memchr(src, c, n);
    const std::size_t run = hit != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - src) : n;
    std::memcpy(dst, src, run);
    dst += run;
    src += run;
    return run;
#endif
}

} // namespace textstream
