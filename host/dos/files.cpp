// The host layer over the file services of MS-DOS, by INT 21h.
//
// Files are read and written by handle, untranslated; DOS has no links and
// no permissions, and one canonical name for every spelling of a file's
// path (the one its TRUENAME call gives), which is what tells two names of
// one file apart from two files.
#include "host/files.hpp"
#include "host/dos/opening.hpp"
#include "host/dos/tables.hpp"

#include "doscrt/dos.hpp"

#include <cstdlib>
#include <cstring>

namespace host {

namespace {

using ::dos::address;
using ::dos::registers;

using ::dos::device_bit;

constexpr unsigned not_found = 2;
constexpr unsigned nul_bit = 0x04; // of a character device's information word

// The canonical name of a path; false for a name DOS cannot make whole.
bool true_name(const char* name, char (&out)[128]) noexcept
{
    registers r;
    r.ax = 0x6000;
    r.si = address(name);
    r.di = address(out);
    return ::dos::int21(r);
}

// What this layer keeps of each file it opened: the canonical name of a
// disk file, for the tests of identity, and whether it is the NUL device,
// which reads as empty (some emulators deliver endless zero bytes).  The
// converters hold at most two files open at once; FMEDIT.COM four, while
// it writes a record in place: the joined text, the new record, the record
// and the copy of what was shown.  An open past that fails, as on a host
// out of handles.
struct opened {
    int handle = -1;
    bool nul = false;
    char name[128] = {};
};

constexpr int most_open = 4;
opened table[most_open];

opened* entry(const file& f) noexcept
{
    for (opened& o : table) {
        if (o.handle != -1 && o.handle == f.get())
            return &o;
    }
    return nullptr;
}

constexpr int standard_output = 1;

// Keeps what is known of a newly opened handle; a handle without room in
// the table is closed and the open fails.
file keep(int handle, const char* name) noexcept
{
    file f(handle);
    unsigned word = 0;
    if (!::dos::device_info(handle, word))
        return file();
    for (opened& o : table) {
        if (o.handle != -1)
            continue;
        o.nul = (word & device_bit) && (word & nul_bit);
        o.name[0] = 0;
        if (!(word & device_bit) && !true_name(name, o.name))
            return file();
        o.handle = handle;
        return f;
    }
    return file();
}

void forget(std::intptr_t handle) noexcept
{
    for (opened& o : table) {
        if (o.handle == handle)
            o.handle = -1;
    }
}


} // namespace

// What this layer kept of the handle goes with it.
bool close_handle(std::intptr_t handle) noexcept
{
    forget(handle);
    registers r;
    r.ax = 0x3e00;
    r.bx = static_cast<unsigned>(handle);
    return ::dos::int21(r);
}

// DOS refuses to open a folder as a file.
file open_read(const char* name) noexcept
{
    return dos_files::open_existing(name, 0);
}

file dos_files::open_existing(const char* name, unsigned access) noexcept
{
    registers r;
    r.ax = 0x3d00 | access;
    r.dx = address(name);
    if (!::dos::int21(r))
        return file();
    return keep(static_cast<int>(r.ax), name);
}

// DOS's create call cuts an existing file at once, so an existing file is
// opened for writing instead, and only a missing one is created: the cut
// waits for truncate().  A file DOS will not write (read-only, a folder)
// fails here.  DOS has no permissions; a created file is an ordinary one.
file open_write(const char* name, unsigned flags, int) noexcept
{
    registers r;
    if (!(flags & exclusive)) {
        r.ax = 0x3d01;
        r.dx = address(name);
        if (::dos::int21(r)) {
            file f = keep(static_cast<int>(r.ax), name);
            if (f.is_open() && dos_tables::one_file(static_cast<int>(f.get()), standard_output)) {
                // The command interpreter redirects standard output into
                // this file: written through a second handle of its own,
                // the file would end as long as the handle closed last
                // says.  A duplicate of standard output writes it instead,
                // from its start, and this handle is let go unwritten.
                f = file();
                registers d;
                d.ax = 0x4500;
                d.bx = standard_output;
                if (!::dos::int21(d))
                    return file();
                f = keep(static_cast<int>(d.ax), name);
            }
            return f;
        }
        if (r.ax != not_found || !(flags & create))
            return file();
    } else if (!(flags & create)) {
        return file();
    }
    r = registers();
    r.ax = (flags & exclusive) ? 0x5b00 : 0x3c00;
    r.dx = address(name);
    if (!::dos::int21(r))
        return file();
    return keep(static_cast<int>(r.ax), name);
}

// A write of no bytes at the start of a file is how DOS cuts it.
bool truncate(const file& f) noexcept
{
    unsigned word = 0;
    if (!::dos::device_info(static_cast<int>(f.get()), word))
        return false;
    if (word & device_bit)
        return true;
    registers r;
    r.ax = 0x4200;
    r.bx = static_cast<unsigned>(f.get());
    if (!::dos::int21(r))
        return false;
    r = registers();
    r.ax = 0x4000;
    r.bx = static_cast<unsigned>(f.get());
    return ::dos::int21(r);
}

namespace {

// DOS looks for Ctrl-C and Ctrl-Break during reads and writes only under
// BREAK ON, but always during the call that asks whether a key waits (0Bh),
// which reads nothing.  That call costs about a thousand instructions on
// FreeDOS, as much as DOS takes to move fifty bytes, so it is made before
// the first transfer and then before every thirty-second: a key ends a run
// within 16 KB, under BREAK OFF too, for half a per cent of the run.
void look_for_break() noexcept
{
    static unsigned transfers = 0;
    if (transfers++ % 32 != 0)
        return;
    registers look;
    look.ax = 0x0b00;
    ::dos::int21(look);
}

// Reads (3Fh) or writes (40h) by handle: the count moved, or -1.
long transfer(unsigned function, const file& f, const void* buf, std::size_t n) noexcept
{
    look_for_break();
    registers r;
    r.ax = function;
    r.bx = static_cast<unsigned>(f.get());
    r.cx = static_cast<unsigned>(n);
    r.dx = address(buf);
    return ::dos::int21(r) ? static_cast<long>(r.ax) : -1;
}

} // namespace

long read(const file& f, void* buf, std::size_t n) noexcept
{
    const opened* o = entry(f);
    if (o != nullptr && o->nul)
        return 0;
    return transfer(0x3f00, f, buf, n);
}

// A short count means the disk is full; it is not offered again, since a
// full disk takes nothing more (and one emulator falls over when asked).
// No call is made for no bytes, which DOS would take as a cut.
long write(const file& f, const void* buf, std::size_t n) noexcept
{
    if (n == 0)
        return 0;
    const long put = transfer(0x4000, f, buf, n);
    return put == 0 ? -1 : put;
}

bool seek_relative(const file& f, long offset) noexcept
{
    if (is_char_device(f))
        return false;
    const auto move = static_cast<unsigned long>(offset);
    registers r;
    r.ax = 0x4201;
    r.bx = static_cast<unsigned>(f.get());
    r.cx = static_cast<unsigned>(move >> 16) & 0xffff;
    r.dx = static_cast<unsigned>(move) & 0xffff;
    return ::dos::int21(r);
}

bool is_char_device(const file& f) noexcept
{
    unsigned word = 0;
    return ::dos::device_info(static_cast<int>(f.get()), word) && (word & device_bit);
}

bool same_file(const file& f, const char* name) noexcept
{
    const opened* o = entry(f);
    char other[128];
    return o != nullptr && o->name[0] != 0 && true_name(name, other) && std::strcmp(o->name, other) == 0;
}

bool same_file(const file& a, const file& b) noexcept
{
    const opened* x = entry(a);
    const opened* y = entry(b);
    return x != nullptr && y != nullptr && x->name[0] != 0 && std::strcmp(x->name, y->name) == 0;
}

// Only DOS's own table tells where standard output goes; where the kernel
// keeps none, a file named as the destination is never known to be it.
bool is_standard_output(const file& f) noexcept
{
    return dos_tables::one_file(static_cast<int>(f.get()), standard_output);
}

std::intptr_t std_input() noexcept
{
    return 0;
}

std::intptr_t std_output() noexcept
{
    return 1;
}

std::intptr_t std_error() noexcept
{
    return 2;
}

// The command line is bytes in the code page of the machine, passed on as
// typed.
void start_program(int&, char**&) noexcept {}

void exit(int status) noexcept
{
    std::exit(status);
}

} // namespace host
