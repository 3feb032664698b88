// The two ways a DOS program reaches DOS: the INT 21h call, and memory
// outside its own segment (DOS's tables, the environment).  Shared by the
// start-up, the host layer and the tests' own DOS programs.
#pragma once

#include <cstdint>

// The program's prefix, which DOS builds in front of the image, at offset 0
// of the program's one segment.
extern "C" volatile unsigned char __psp[0x100];

// How the start-up's handler takes a Ctrl-C: 0 ends the program (the
// default), 1 notes it in dos_break_seen, and DOS goes on with the call it
// met the key in.
extern "C" volatile unsigned char dos_breaks;
extern "C" volatile unsigned char dos_break_seen;

// The start-up's critical-error handler fails the call that met the error,
// and keeps what DOS said of it: dos_critical_seen set, the kind (bit 7
// clear for a disk), the drive (0 for A:) and the error's code (0 a
// write-protected disk, 2 a drive not ready, 0Ch a general failure).
extern "C" volatile unsigned char dos_critical_seen;
extern "C" volatile unsigned char dos_critical_kind;
extern "C" volatile unsigned char dos_critical_drive;
extern "C" volatile unsigned char dos_critical_error;

namespace dos {

// A word of the program's prefix.
inline unsigned prefix_word(unsigned offset) noexcept
{
    return __psp[offset] | __psp[offset + 1] << 8;
}

struct registers {
    unsigned ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    unsigned es = 0; // as the call left it, for the calls that answer in ES:BX
};

// Where the call leaves ES: the asm below has no register left for it.
inline unsigned short es_left;

// Calls DOS; false when it reports an error, whose code is then in ax.  A
// .COM program runs with ES equal to DS, which every call that takes ES
// wants; ES and BP are as they were afterwards.  Inline, each call moves
// only the registers its caller sets.
inline bool int21(registers& r) noexcept
{
    bool failed;
    asm volatile("pushl %%ebp\n\tpushw %%es\n\tint $0x21\n\tmovw %%es, %%bp\n\tmovw %%bp, %[es]\n\tpopw %%es\n\t"
                 "popl %%ebp"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(failed),
                   [es] "=m"(es_left)
                 :
                 : "memory");
    r.ax &= 0xffff;
    r.es = es_left;
    return !failed;
}

// Points interrupt vector number at segment:offset (INT 21h function 25h,
// which takes the segment in DS).
inline void set_vector(unsigned number, unsigned segment, unsigned offset) noexcept
{
    unsigned ax = 0x2500u | (number & 0xff);
    asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax)
                 : "d"(offset), "r"(segment)
                 : "memory");
}

// While a program that this one starts runs, the Ctrl-C and critical-error
// handlers are those of the program that started this one, as this one's
// prefix keeps them: the program started meets a Ctrl-C or a disk error
// as it would from the prompt ("Abort, Retry, Fail?").  own_handlers()
// puts this program's back.
void parent_handlers() noexcept;
void own_handlers() noexcept;

// The device information word of a handle; false for a closed one.
constexpr unsigned device_bit = 0x80; // a device, not a file
inline bool device_info(int handle, unsigned& word) noexcept
{
    registers r;
    r.ax = 0x4400;
    r.bx = static_cast<unsigned>(handle);
    if (!int21(r))
        return false;
    word = r.dx;
    return true;
}

// The offset of an object of this program, in its one segment.
inline unsigned address(const void* p) noexcept
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

// The program's one segment.
inline unsigned own_segment() noexcept
{
    unsigned short s;
    asm("movw %%ds, %0" : "=r"(s));
    return s;
}

// Copies n bytes from segment:offset, anywhere in the first megabyte.
inline void far_read(unsigned segment, unsigned offset, void* out, unsigned n) noexcept
{
    unsigned to = address(out);
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+S"(offset), "+D"(to), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

inline unsigned far_word(unsigned segment, unsigned offset) noexcept
{
    unsigned short w = 0;
    far_read(segment, offset, &w, sizeof w);
    return w;
}

inline unsigned char far_byte(unsigned segment, unsigned offset) noexcept
{
    unsigned char b = 0;
    far_read(segment, offset, &b, 1);
    return b;
}

} // namespace dos
