// The tests' editor's files on DOS, over INT 21h: EDITOR.COM has no C++
// library to lean on.
#include "../editor.hpp"

#include "doscrt/dos.hpp"

#include <cstring>

namespace editor_files {

namespace {

// Shared by read_all and write_all: copy fills it with a single read and writes it out before
// anything else reads a file, so one copy carries at most 8192 bytes.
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
    // DOS reports a full disk as a short count without an error, so the count is compared too. An
    // empty file needs no write, as creating it has already emptied it.
    const bool ok = n == 0 || (dos::int21(r) && r.ax == static_cast<unsigned>(n));
    close_file(h);
    return ok;
}

// Holds both the name beside the record and the backup's name, so a result of backup_name lasts
// only until either function runs again.
char name[128];

} // namespace

bool copy(const char* from, const char* to)
{
    const long n = read_all(from);
    return n >= 0 && write_all(to, n);
}

// DOS renames only to a free name: the record is removed first.
bool write_beside_and_rename(const char* from, const char* record)
{
    const std::size_t n = std::strlen(record);
    if (n == 0 || n >= sizeof name)
        return false;
    std::memcpy(name, record, n + 1);
    // Replacing the last character keeps the name within 8.3: REC.DAT becomes REC.DA$.
    name[n - 1] = '$';
    if (!copy(from, name))
        return false;
    dos::registers d;
    d.ax = 0x4100;
    d.dx = dos::address(record);
    dos::registers m;
    m.ax = 0x5600;
    m.dx = dos::address(name);
    m.di = dos::address(record);
    // The && keeps the order: the rename is tried only once the record has been deleted.
    return dos::int21(d) && dos::int21(m);
}

const char* backup_name(const char* text)
{
    const std::size_t n = std::strlen(text);
    if (n + 5 > sizeof name)
        return nullptr;
    std::memcpy(name, text, n + 1);
    char* dot = std::strrchr(name, '.');
    // A dot followed by a backslash belongs to a folder: A.B\\TEXT becomes A.B\\TEXT.BAK, while
    // REC.TXT becomes REC.BAK.
    std::strcpy(dot != nullptr && std::strchr(dot, '\\') == nullptr ? dot : name + n, ".BAK");
    return name;
}

bool meet(const char*, const char*)
{
    return false;
}

} // namespace editor_files
