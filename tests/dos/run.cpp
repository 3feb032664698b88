// RUN.COM: runs a DOS program with its standard output and standard error
// in files, which the command interpreter of the emulator cannot do for
// standard error, and keeps its exit status in a third file:
//     RUN PROGRAM ARGUMENTS...
// writes OUT.TXT, ERR.TXT and STATUS.TXT in its own folder.
#include "doscrt/dos.hpp"
#include "doscrt/exec.hpp"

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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const char* parts[66];
    int count = 0;
    for (int i = 2; i < argc && count + 2 <= 66; ++i) {
        parts[count++] = " ";
        parts[count++] = argv[i];
    }
    if (!redirect(1, beside(argv[0], "OUT.TXT")) || !redirect(2, beside(argv[0], "ERR.TXT")))
        return 3;
    const int code = dos::exec(argv[1], parts, count);
    if (code < 0)
        return 4;
    char text[4];
    std::size_t digits = 0;
    unsigned status = static_cast<unsigned>(code) & 0xff;
    do {
        text[2 - digits++] = static_cast<char>('0' + status % 10);
        status /= 10;
    } while (status != 0);
    const int h = create(beside(argv[0], "STATUS.TXT"));
    if (h < 0)
        return 5;
    unsigned ax = 0x4000;
    call(ax, static_cast<unsigned>(h), static_cast<unsigned>(digits), address(text + 3 - digits));
    ax = 0x3e00;
    call(ax, static_cast<unsigned>(h));
    return 0;
}
