// EDITOR.COM, the tests' editor for FMEDIT.COM, as the tests' editor of the
// other hosts: EDITOR STATUS SEEN BYTES [HOW RECORD OTHER] TEXT.  It copies
// TEXT, as FMEDIT showed it, to SEEN; writes the bytes of the file BYTES
// over TEXT, unless BYTES is -; leaves a backup beside it (TEXT with .BAK,
// as EDLIN does); and ends with STATUS.  With HOW it is also another
// program that writes the record meanwhile: it writes the bytes of OTHER
// into RECORD itself (in-place) or beside it and renames them in its place
// (rename).
#include "doscrt/dos.hpp"

#include <cstring>

namespace {

unsigned char bytes[8192];

int open_file(const char* name, unsigned how)
{
    dos::registers r;
    r.ax = how;
    r.dx = dos::address(name);
    return dos::int21(r) ? static_cast<int>(r.ax) : -1;
}

void close_file(int h)
{
    dos::registers r;
    r.ax = 0x3e00;
    r.bx = static_cast<unsigned>(h);
    dos::int21(r);
}

// The bytes of a file into bytes: their count, or -1.
long read_all(const char* name)
{
    const int h = open_file(name, 0x3d00);
    if (h < 0)
        return -1;
    dos::registers r;
    r.ax = 0x3f00;
    r.bx = static_cast<unsigned>(h);
    r.cx = sizeof bytes;
    r.dx = dos::address(bytes);
    const bool ok = dos::int21(r);
    close_file(h);
    return ok ? static_cast<long>(r.ax) : -1;
}

bool write_all(const char* name, long n)
{
    dos::registers c;
    c.ax = 0x3c00;
    c.dx = dos::address(name);
    if (!dos::int21(c))
        return false;
    const int h = static_cast<int>(c.ax);
    dos::registers r;
    r.ax = 0x4000;
    r.bx = static_cast<unsigned>(h);
    r.cx = static_cast<unsigned>(n);
    r.dx = dos::address(bytes);
    const bool ok = n == 0 || (dos::int21(r) && r.ax == static_cast<unsigned>(n));
    close_file(h);
    return ok;
}

bool copy(const char* from, const char* to)
{
    const long n = read_all(from);
    return n >= 0 && write_all(to, n);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 8)
        return 98;
    const char* text = argv[argc - 1];
    char backup[128];
    const std::size_t n = std::strlen(text);
    if (n + 5 > sizeof backup)
        return 97;
    std::memcpy(backup, text, n + 1);
    char* dot = std::strrchr(backup, '.');
    std::strcpy(dot != nullptr && std::strchr(dot, '\\') == nullptr ? dot : backup + n, ".BAK");
    if (!copy(text, argv[2]) || !copy(text, backup))
        return 99;
    if (std::strcmp(argv[3], "-") != 0 && !copy(argv[3], text))
        return 99;
    if (argc == 8) {
        const char* record = argv[5];
        if (std::strcmp(argv[4], "in-place") == 0) {
            if (!copy(argv[6], record))
                return 97;
        } else {
            static char beside[128];
            std::strcpy(beside, record);
            std::strcpy(beside + std::strlen(beside) - 1, "$");
            if (!copy(argv[6], beside))
                return 97;
            dos::registers d;
            d.ax = 0x4100;
            d.dx = dos::address(record);
            dos::registers m;
            m.ax = 0x5600;
            m.dx = dos::address(beside);
            m.di = dos::address(record);
            if (!dos::int21(d) || !dos::int21(m))
                return 97;
        }
    }
    int status = 0;
    for (const char* p = argv[1]; *p >= '0' && *p <= '9'; ++p)
        status = status * 10 + (*p - '0');
    return status;
}
