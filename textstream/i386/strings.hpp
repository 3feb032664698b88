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
// moves both past them: src then stands on that c, or n bytes on.  One scan
// and one move, four bytes a step, and no register but the string
// instructions' own, so that a loop around it keeps its own in registers.
inline void copy_until(unsigned char*& dst, const unsigned char*& src, std::size_t n, unsigned char c) noexcept
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    if (n == 0)
        return;
    unsigned char* d = dst;
    unsigned a = c;
    asm volatile(
#if defined(__x86_64__)
        "movq %%rsi, %%rdi\n\t"
        "repne scasb\n\t"
        "jne 1f\n\t"
        "decq %%rdi\n"
        "1:\tmovq %%rdi, %%rcx\n\t"
        "subq %%rsi, %%rcx\n\t"
        "movq %%rdx, %%rdi\n\t"
        "movl %%ecx, %%eax\n\t"
        "shrq $2, %%rcx\n\t"
        "rep movsl\n\t"
        "movl %%eax, %%ecx\n\t"
        "andl $3, %%ecx\n\t"
#else
        "movl %%esi, %%edi\n\t"
        "repne scasb\n\t"
        "jne 1f\n\t"
        "decl %%edi\n"
        "1:\tmovl %%edi, %%ecx\n\t"
        "subl %%esi, %%ecx\n\t"
        "movl %%edx, %%edi\n\t"
        "movl %%ecx, %%eax\n\t"
        "shrl $2, %%ecx\n\t"
        "rep movsl\n\t"
        "movl %%eax, %%ecx\n\t"
        "andl $3, %%ecx\n\t"
#endif
        "rep movsb"
        : "+S"(src), "+c"(n), "+a"(a), "=&D"(d)
        : "d"(d)
        : "memory", "cc");
    dst = d;
#else
    const void* hit = std::memchr(src, c, n);
    const std::size_t run = hit != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - src) : n;
    std::memcpy(dst, src, run);
    dst += run;
    src += run;
#endif
}

} // namespace textstream
