#include "host/dos/tables.hpp"

#include "doscrt/dos.hpp"

#include <cstring>

namespace host::dos_tables {

namespace {

using ::dos::device_bit;
constexpr unsigned network_bit = 0x8000; // of a file's information word: a redirector's, on a network drive

// What DOS's table of open files keeps of one open file that tells it from
// every other: its drive, the sector of its directory entry, the entry's
// number in that sector, and its name as the entry holds it.
struct file_place {
    unsigned char drive = 0;
    unsigned long sector = 0;
    unsigned char entry = 0;
    char name[11] = {};
};

// The system file table's entry behind a handle of this program, where the
// kernel keeps that table as MS-DOS 3.1 and later do (FreeDOS too): the
// handle's index in the job file table that the program's prefix points
// to, and the entry of that index along the chain of table blocks that the
// list of lists starts.  False for a device, a file on a network drive, a
// closed handle, or a kernel that keeps no such table (an emulator whose
// entries hold nothing).
bool place_of(int handle, file_place& place) noexcept
{
    dos::registers v;
    v.ax = 0x3000;
    dos::int21(v);
    const unsigned major = v.ax & 0xff, minor = v.ax >> 8;
    if (major < 3 || (major == 3 && minor < 10))
        return false;
    if (static_cast<unsigned>(handle) >= dos::prefix_word(0x32))
        return false;
    unsigned char index = 0xff;
    dos::far_read(dos::prefix_word(0x36), dos::prefix_word(0x34) + static_cast<unsigned>(handle), &index, 1);
    if (index == 0xff)
        return false;
    dos::registers list;
    list.ax = 0x5200;
    dos::int21(list);
    const unsigned list_seg = list.es, list_off = list.bx;
    const unsigned size = major >= 4 ? 0x3b : 0x35;
    unsigned block_off = dos::far_word(list_seg, list_off + 4), block_seg = dos::far_word(list_seg, list_off + 6);
    for (unsigned i = index; block_off != 0xffff;) {
        const unsigned count = dos::far_word(block_seg, block_off + 4);
        if (i >= count) {
            i -= count;
            const unsigned next_off = dos::far_word(block_seg, block_off);
            block_seg = dos::far_word(block_seg, block_off + 2);
            block_off = next_off;
            continue;
        }
        unsigned char e[0x3b];
        dos::far_read(block_seg, block_off + 6 + i * size, e, size);
        const unsigned handles = e[0] | e[1] << 8, info = e[5] | e[6] << 8;
        // The rest of a network file's entry belongs to the redirector, and
        // tells nothing of where the file lies.
        if (handles == 0 || (info & (device_bit | network_bit)))
            return false;
        place.drive = static_cast<unsigned char>(info & 0x3f);
        if (major >= 4)
            place.sector = e[0x1b] | e[0x1c] << 8 | static_cast<unsigned long>(e[0x1d] | e[0x1e] << 8) << 16;
        else
            place.sector = e[0x1d] | e[0x1e] << 8;
        place.entry = e[0x1f];
        std::memcpy(place.name, e + 0x20, sizeof place.name);
        return place.sector != 0 && place.name[0] > ' ';
    }
    return false;
}

} // namespace

// True when two handles reach one disk file through DOS's table.
bool one_file(int a, int b) noexcept
{
    file_place x, y;
    return place_of(a, x) && place_of(b, y) && x.drive == y.drive && x.sector == y.sector &&
           x.entry == y.entry && std::memcmp(x.name, y.name, sizeof x.name) == 0;
}

} // namespace host::dos_tables
