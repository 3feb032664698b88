// The record and the edited text over MS-DOS, by INT 21h.
//
// DOS has one user, no links and no permissions, but a file's attributes,
// and no rename over an existing file: a record is put in place in three
// renames, so that at every moment the record or a complete file beside
// it holds each version.
#include "host/records.hpp"
#include "host/stops.hpp"
#include "host/dos/file_attributes.hpp"
#include "host/dos/opening.hpp"

#include "doscrt/dos.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace host {

namespace {

using ::dos::address;
using ::dos::registers;
using ::dos::device_bit;
using dos_files::attributes;
using dos_files::set_attributes;

bool rename(const char* from, const char* to) noexcept
{
    registers r;
    r.ax = 0x5600;
    r.dx = address(from);
    r.di = address(to);
    return ::dos::int21(r);
}

} // namespace

file open_record(const char* name) noexcept
{
    return open_read(name);
}

// DOS has no links, and keeps no number for a file that lives on while
// it is renamed.
file open_record_itself(const char* name) noexcept
{
    return open_read(name);
}

bool identify(const file&, identity&) noexcept
{
    return false;
}

bool is_link(const char*) noexcept
{
    return false;
}

// DOS's own name for a file (60h): the drive, every folder from the root,
// in capitals, as another run names the same file whatever the current
// drive and folder; a drive put on a folder by SUBST or JOIN is named as
// the drive it is.
const char* full_name(const file&, const char* name) noexcept
{
    char whole[128];
    registers r;
    r.ax = 0x6000;
    r.si = address(name);
    r.di = address(whole);
    if (!::dos::int21(r))
        return nullptr;
    auto* held = static_cast<char*>(std::malloc(std::strlen(whole) + 1));
    if (held != nullptr)
        std::strcpy(held, whole);
    return held;
}

// Opened for writing, and closed at once: the host has no way to ask.
bool may_write(const char* name) noexcept
{
    return open_write(name, 0, 0).is_open();
}

// DOS's attribute 1 marks a file read-only; a file that DOS will not open
// for writing is read-only to it all the same, whatever told it so
// (DOSBox, for a file its host may not write).
const char* why_unwritable(const char* name, const char*& after) noexcept
{
    unsigned attr = 0;
    const bool marked = dos_files::attributes(name, attr) && (attr & 0x01) != 0;
    const bool read_only = marked || !dos_files::open_existing(name, 1).is_open();
    after = read_only ? " lets it be written" : nullptr;
    return read_only ? " is read-only; attrib -r " : nullptr;
}

// DOS's attribute 10h marks a folder.
bool is_folder(const char* name) noexcept
{
    unsigned attr = 0;
    return dos_files::attributes(name, attr) && (attr & 0x10) != 0;
}

// DOS has no links: a text is any file on a disk.
file open_text(const char* name) noexcept
{
    file f = open_read(name);
    if (!is_disk_file(f))
        return file();
    return f;
}

file open_update(const char* name) noexcept
{
    file f = dos_files::open_existing(name, 2);
    return is_disk_file(f) ? static_cast<file&&>(f) : file();
}

// DOS locks a range of a file (5Ch) only with SHARE loaded or on a network
// drive; elsewhere the call is unknown (1) and nothing is held.  The range
// is one byte far past any record's end, so that no other program's
// reading or writing is kept from it.  A range another computer holds (21h)
// is tried again each tick of the clock until it is free, or Ctrl-C is
// pressed.
file open_to_hold(const char* name) noexcept
{
    file f = dos_files::open_existing(name, 0);
    return is_disk_file(f) ? static_cast<file&&>(f) : file();
}

holding hold_open(const file& f) noexcept
{
    for (;;) {
        registers r;
        r.ax = 0x5c00;
        r.bx = static_cast<unsigned>(f.get());
        r.cx = 0x7fff;
        r.dx = 0;
        r.si = 0;
        r.di = 1;
        if (::dos::int21(r))
            return holding::held;
        if (r.ax == 1)
            return holding::not_offered;
        if (r.ax != 0x21 || stopped())
            return holding::failed;
        // The wait asks for the state of the keyboard (0Bh), where DOS
        // looks for Ctrl-C whatever BREAK says.
        registers tick;
        tick.ax = 0x2c00;
        ::dos::int21(tick);
        for (registers now = tick; now.dx == tick.dx && !stopped();) {
            registers keys;
            keys.ax = 0x0b00;
            ::dos::int21(keys);
            now.ax = 0x2c00;
            ::dos::int21(now);
        }
    }
}

bool is_disk_file(const file& f) noexcept
{
    unsigned word = 0;
    return f.is_open() && ::dos::device_info(static_cast<int>(f.get()), word) && !(word & device_bit);
}

// A new file can stand for the old one on DOS, which has no owners and no
// links; replace() gives it the old one's attributes.
bool ready_to_replace(const file&, const file&, const char*) noexcept
{
    return true;
}

// DOS 3.3 and later write a file's buffers out on request (68h); an older
// DOS, which knows no such call, writes them when the file is closed.
bool flush_to_disk(const file& f) noexcept
{
    registers r;
    r.ax = 0x6800;
    r.bx = static_cast<unsigned>(f.get());
    return ::dos::int21(r) || r.ax == 1;
}

// DOS keeps no room aside: the writing finds out.
write_over ready_to_write_over(const file& f, const file&) noexcept
{
    registers r;
    r.ax = 0x4200;
    r.bx = static_cast<unsigned>(f.get());
    return ::dos::int21(r) ? write_over::ready : write_over::failed;
}

// A write of no bytes cuts the file where its position stands.
bool cut_here(const file& f) noexcept
{
    registers r;
    r.ax = 0x4000;
    r.bx = static_cast<unsigned>(f.get());
    return ::dos::int21(r);
}

// The old record goes aside, its attributes cleared so that it may be
// renamed, the new one takes its name and attributes, the archive bit set
// since the record has changed (so that BACKUP /M and XCOPY /M take it),
// and the old one is removed.  Every call is checked: should a rename
// fail, the old record gets its name and attributes back, and only where
// that fails too does it stay aside.
replaced replace(const char* from, const char* to, const char* aside) noexcept
{
    constexpr unsigned archive = 0x20;
    unsigned attr = 0;
    if (!attributes(to, attr) || !set_attributes(to, 0))
        return replaced::unchanged;
    if (!rename(to, aside))
        return set_attributes(to, attr) ? replaced::unchanged : replaced::unchanged_bare;
    if (!rename(from, to)) {
        if (!rename(aside, to))
            return replaced::aside;
        return set_attributes(to, attr) ? replaced::unchanged : replaced::unchanged_bare;
    }
    const bool given = set_attributes(to, attr | archive);
    const bool removed = remove(aside);
    return !given ? replaced::bare : !removed ? replaced::old_left : replaced::done;
}

bool remove(const char* name) noexcept
{
    registers r;
    r.ax = 0x4100;
    r.dx = address(name);
    return ::dos::int21(r);
}

// The words for the errors a user can mend; any other is a disk error.
const char* disk_trouble() noexcept
{
    if (dos_critical_seen == 0)
        return nullptr;
    dos_critical_seen = 0;
    if (dos_critical_kind & 0x80)
        return "a device reports an error";
    static char words[32];
    const char* what = dos_critical_error == 0   ? " is write-protected"
                       : dos_critical_error == 2 ? " is not ready"
                                                 : " reports a disk error";
    std::strcpy(words, "drive ");
    words[6] = static_cast<char>('A' + (dos_critical_drive & 0x1f));
    words[7] = ':';
    std::strcpy(words + 8, what);
    return words;
}

// A name leads to its file without links to follow.
const char* final_name(const char* name) noexcept
{
    return name;
}

} // namespace host
