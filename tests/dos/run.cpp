// RUN.COM: runs a DOS program with its standard output and standard error
// in files, which the command interpreter of the emulator cannot do for
// standard error, and keeps its exit status in a third file:
//     RUN PROGRAM ARGUMENTS...
// writes OUT.TXT, ERR.TXT and STATUS.TXT in its own folder.
#include "doscrt/dos.hpp"

#include <cstddef>
#include <cstdint>

namespace {

using dos::address;

// Calls DOS with ax, bx, cx and dx; false when it reports an error.
bool call(unsigned& ax, unsigned bx = 0, unsigned cx = 0, unsigned dx = 0)
{
    dos::registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    const bool ok = dos::int21(r);
    ax = r.ax;
    return ok;
}

int create(const char* name)
{
    unsigned ax = 0x3c00;
    return call(ax, 0, 0, address(name)) ? static_cast<int>(ax) : -1;
}

// Points the standard handle at a new file of that name.
bool redirect(unsigned standard, const char* name)
{
    const int h = create(name);
    if (h < 0)
        return false;
    unsigned ax = 0x4600;
    const bool ok = call(ax, static_cast<unsigned>(h), standard);
    ax = 0x3e00;
    call(ax, static_cast<unsigned>(h));
    return ok;
}

struct [[gnu::packed]] exec_block {
    std::uint16_t environment;
    std::uint16_t tail_offset, tail_segment;
    std::uint16_t fcb1_offset, fcb1_segment;
    std::uint16_t fcb2_offset, fcb2_segment;
};

// A file of RUN.COM's own folder.
const char* beside(const char* self, const char* name)
{
    static char path[96];
    std::size_t folder = 0, n = 0;
    for (; self[n] != 0 && n < 80; ++n)
        if ((path[n] = self[n]) == '\\' || self[n] == ':')
            folder = n + 1;
    for (n = 0; (path[folder + n] = name[n]) != 0; ++n) {
    }
    return path;
}

unsigned char tail[128];
exec_block block;

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    // A .COM program owns all memory; it keeps its 64 KB for the child.
    unsigned ax = 0x4a00;
    if (!call(ax, 0x1000))
        return 2;
    std::size_t n = 0;
    for (int i = 2; i < argc; ++i) {
        tail[1 + n++] = ' ';
        for (const char* p = argv[i]; *p != 0 && n < 125; ++p)
            tail[1 + n++] = static_cast<unsigned char>(*p);
    }
    tail[0] = static_cast<unsigned char>(n);
    tail[1 + n] = '\r';
    const auto seg = static_cast<std::uint16_t>(dos::own_segment());
    block = {0, static_cast<std::uint16_t>(address(tail)), seg, 0x5c, seg, 0x6c, seg};
    if (!redirect(1, beside(argv[0], "OUT.TXT")) || !redirect(2, beside(argv[0], "ERR.TXT")))
        return 3;
    ax = 0x4b00;
    if (!call(ax, address(&block), 0, address(argv[1])))
        return 4;
    ax = 0x4d00;
    call(ax);
    char text[4];
    std::size_t digits = 0;
    unsigned status = ax & 0xff;
    do {
        text[2 - digits++] = static_cast<char>('0' + status % 10);
        status /= 10;
    } while (status != 0);
    const int h = create(beside(argv[0], "STATUS.TXT"));
    if (h < 0)
        return 5;
    ax = 0x4000;
    call(ax, static_cast<unsigned>(h), static_cast<unsigned>(digits), address(text + 3 - digits));
    ax = 0x3e00;
    call(ax, static_cast<unsigned>(h));
    return 0;
}
