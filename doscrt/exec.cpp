/*
 * Builds a DOS command tail in static storage, starts the child through INT 21h and then fetches
 * its exit word; each call reuses the same buffers.
 */
#include "doscrt/exec.hpp"

#include "doscrt/dos.hpp"

namespace dos {

namespace {

// What EXEC (4B00h) takes: the environment (0 for this program's own), the
// command tail and the two FCBs, each as offset and segment.
struct [[gnu::packed]] exec_block {
    unsigned short environment;
    unsigned short tail_offset, tail_segment;
    unsigned short fcb1_offset, fcb1_segment;
    unsigned short fcb2_offset, fcb2_segment;
};

unsigned char tail[128];
exec_block block;
bool shrunk = false;

} // namespace

int exec(const char* program, const char* const* parts, int count) noexcept
{
    // 1000h paragraphs of 16 bytes make 64 KB; a failed resize leaves shrunk false, so the next
    // call tries again.
    if (!shrunk) {
        registers m;
        m.ax = 0x4a00;
        m.bx = 0x1000;
        shrunk = int21(m);
    }
    unsigned n = 0;
    // No blank is put between parts: "a" and "b" give "ab".
    for (int i = 0; i < count; ++i) {
        for (const char* p = parts[i]; *p != '\0'; ++p) {
            // At 126 characters the CR lands in tail[127], the last byte.
            if (n == 126)
                return -1;
            tail[1 + n++] = static_cast<unsigned char>(*p);
        }
    }
    tail[0] = static_cast<unsigned char>(n);
    tail[1 + n] = '\r';
    const auto seg = static_cast<unsigned short>(own_segment());
    // 5Ch and 6Ch are the FCBs in this program's own prefix.
    block = {0, static_cast<unsigned short>(address(tail)), seg, 0x5c, seg, 0x6c, seg};
    registers r;
    r.ax = 0x4b00;
    r.bx = address(&block);
    r.dx = address(program);
    if (!int21(r))
        return -1;
    registers code;
    code.ax = 0x4d00;
    int21(code);
    return static_cast<int>(code.ax & 0xffff);
}

} // namespace dos
