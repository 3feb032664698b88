// A file's attributes, by INT 21h function 43h.
#include "host/dos/file_attributes.hpp"

#include "doscrt/dos.hpp"

namespace host::dos_files {

using ::dos::address;
using ::dos::registers;

bool attributes(const char* name, unsigned& attr) noexcept
{
    registers r;
    r.ax = 0x4300;
    r.dx = address(name);
    if (!::dos::int21(r))
        return false;
    attr = r.cx;
    return true;
}

bool set_attributes(const char* name, unsigned attr) noexcept
{
    registers r;
    r.ax = 0x4301;
    // Only read-only, hidden, system and archive (01h, 02h, 04h, 20h) pass; the folder and volume
    // bits drop out, so 31h becomes 21h.
    r.cx = attr & 0x27;
    r.dx = address(name);
    return ::dos::int21(r);
}

bool exists(const char* name) noexcept
{
    unsigned attr = 0;
    // Bit 10h marks a folder; any failed lookup also counts as no file.
    return attributes(name, attr) && !(attr & 0x10);
}

} // namespace host::dos_files
