// The editing services over MS-DOS, by INT 21h.
//
// DOS has one user, no links and no permissions, but a file's attributes,
// and no rename over an existing file: a record is put in place in three
// renames, so that at every moment the record or a complete file beside
// it holds each version.
#include "host/folders.hpp"
#include "host/processes.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "host/terminal.hpp"
#include "host/dos/file_attributes.hpp"
#include "host/dos/opening.hpp"
#include "host/drawn_names.hpp"
#include "host/drive_names.hpp"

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

// A copy of a string, held until the program ends.
char* held_copy(const char* s, std::size_t n) noexcept
{
    auto* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy != nullptr) {
        std::memcpy(copy, s, n);
        copy[n] = '\0';
    }
    return copy;
}

// The disk transfer area that finding files fills, one per level.
struct [[gnu::packed]] found_entry {
    unsigned char reserved[21];
    unsigned char attr;
    unsigned short time, date;
    unsigned long size;
    char name[13];
};

void set_transfer_area(found_entry* dta) noexcept
{
    registers r;
    r.ax = 0x1a00;
    r.dx = address(dta);
    ::dos::int21(r);
}

// Removes what the folder path[0, n) holds, folders too; path has room for
// 128 characters.
void empty_folder(char* path, std::size_t n) noexcept
{
    if (n + 5 > 128)
        return;
    found_entry dta;
    std::strcpy(path + n, "\\*.*");
    set_transfer_area(&dta);
    registers r;
    r.ax = 0x4e00;
    r.cx = 0x16; // hidden, system and folders too
    r.dx = address(path);
    for (bool more = ::dos::int21(r); more;) {
        if (dta.name[0] != '.' && n + 2 + std::strlen(dta.name) <= 128) {
            path[n] = '\\';
            std::strcpy(path + n + 1, dta.name);
            if (dta.attr & 0x10) {
                empty_folder(path, n + 1 + std::strlen(dta.name));
                path[n + 1 + std::strlen(dta.name)] = '\0';
                registers d;
                d.ax = 0x3a00;
                d.dx = address(path);
                ::dos::int21(d);
                set_transfer_area(&dta);
            } else {
                set_attributes(path, 0);
                registers d;
                d.ax = 0x4100;
                d.dx = address(path);
                ::dos::int21(d);
            }
        }
        registers next;
        next.ax = 0x4f00;
        more = ::dos::int21(next);
    }
    path[n] = '\0';
}

} // namespace

void catch_stops() noexcept
{
    dos_breaks = 1;
}

bool stopped() noexcept
{
    return dos_break_seen != 0;
}

file open_record(const char* name) noexcept
{
    return open_read(name);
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
file hold(const char* name, holding& how) noexcept
{
    file f = dos_files::open_existing(name, 0);
    if (!is_disk_file(f)) {
        how = holding::no_file;
        return file();
    }
    for (;;) {
        registers r;
        r.ax = 0x5c00;
        r.bx = static_cast<unsigned>(f.get());
        r.cx = 0x7fff;
        r.dx = 0;
        r.si = 0;
        r.di = 1;
        if (::dos::int21(r)) {
            how = holding::held;
            return f;
        }
        if (r.ax == 1) {
            how = holding::not_offered;
            return f;
        }
        if (r.ax != 0x21 || stopped()) {
            how = holding::failed;
            return file();
        }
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

const char* final_name(const char* name) noexcept
{
    return name;
}

// In TEMP, else TMP, else the current folder.
const char* temporary_folder() noexcept
{
    const char* base = variable("TEMP");
    if (base == nullptr)
        base = variable("TMP");
    return base != nullptr ? base : ".";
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

// Two letters of prefix and six of the run's own, an 8.3 name.  A name
// already there (5) leads to another; any other error, a critical one
// among them, ends the search at once.
const char* make_private_folder(const char* prefix, file&) noexcept
{
    const char* base = temporary_folder();
    dos_critical_seen = 0;
    const std::size_t n = std::strlen(base);
    char* name = static_cast<char*>(std::malloc(n + 10));
    if (name == nullptr || n + 10 > 120)
        return nullptr;
    std::memcpy(name, base, n);
    std::size_t k = n;
    if (k != 0 && name[k - 1] != '\\' && name[k - 1] != ':')
        name[k++] = '\\';
    registers t;
    t.ax = 0x2c00; // the time, to the hundredth of a second
    ::dos::int21(t);
    std::uint32_t seed = static_cast<std::uint32_t>(t.cx << 16 | t.dx) ^ ::dos::own_segment();
    for (int attempt = 0; attempt < 50; ++attempt) {
        name[k] = static_cast<char>(prefix[0] & ~0x20);
        name[k + 1] = static_cast<char>(prefix[1] & ~0x20);
        draw_name(seed, name + k + 2, 6, true);
        name[k + 8] = '\0';
        registers r;
        r.ax = 0x3900;
        r.dx = address(name);
        if (::dos::int21(r))
            return name;
        if (r.ax != 5 || dos_critical_seen != 0)
            return nullptr;
    }
    return nullptr;
}

// make_private_folder names its folders by the first two letters of the
// prefix and six of the run's own.
const char* take_private_folder(const char* name, const char* prefix, file&) noexcept
{
    const char* base = base_name(name);
    unsigned attr = 0;
    const bool named = (base[0] & ~0x20) == (prefix[0] & ~0x20) && (base[1] & ~0x20) == (prefix[1] & ~0x20) &&
                       std::strlen(base) == 8;
    return named && attributes(name, attr) && (attr & 0x10) != 0 ? name : nullptr;
}

// One program runs at a time: none can move the folder meanwhile.
bool folder_in_place(const file&, const char*) noexcept
{
    return true;
}

bool remove_folder(file&, const char* name) noexcept
{
    char path[128 + 6];
    const std::size_t n = std::strlen(name);
    if (n > 120)
        return false;
    std::memcpy(path, name, n + 1);
    empty_folder(path, n);
    registers r;
    r.ax = 0x3a00;
    r.dx = address(name);
    return ::dos::int21(r);
}

const char* base_name(const char* name) noexcept
{
    return drive_names::base_name(name);
}

char separator() noexcept
{
    return '\\';
}

bool eight_three() noexcept
{
    return true;
}

// The environment's strings follow one another, each NAME=value, until an
// empty one.
const char* variable(const char* name) noexcept
{
    const unsigned env = ::dos::prefix_word(0x2c);
    const std::size_t n = std::strlen(name);
    if (env == 0)
        return nullptr;
    for (unsigned at = 0; at < 0x8000 && ::dos::far_byte(env, at) != 0;) {
        unsigned i = 0;
        while (i < n && ::dos::far_byte(env, at + i) == static_cast<unsigned char>(name[i]))
            ++i;
        const bool match = i == n && ::dos::far_byte(env, at + i) == '=';
        unsigned end = at;
        while (::dos::far_byte(env, end) != 0 && end < 0x8000)
            ++end;
        if (match && end > at + n + 1) {
            char value[128];
            const unsigned length = end - (at + n + 1) < sizeof value ? end - (at + n + 1) : sizeof value - 1;
            ::dos::far_read(env, at + n + 1, value, length);
            return held_copy(value, length);
        }
        at = end + 1;
    }
    return nullptr;
}

// Standard input and standard error are both the console.
bool can_ask() noexcept
{
    unsigned in = 0, err = 0;
    return ::dos::device_info(0, in) && ::dos::device_info(2, err) && (in & 0x81) == 0x81 && (err & 0x82) == 0x82;
}

// The key is read with what was typed before it thrown away.
void forget_typed_ahead() noexcept {}

// One key, as DOS asks "Abort, Retry, Fail?": what was typed before the
// question is thrown away (0Ch), and the key is read without echo and
// without DOS's own look for Ctrl-C (07h), so that Ctrl-C, 03h, and
// Ctrl-Break, 03h or the BIOS's 00h 00h, end the wait at once as a stop.
// What was typed after the key goes too: nothing of the answer is left for
// the next program.
bool read_answer(char& c) noexcept
{
    registers r;
    r.ax = 0x0c07;
    ::dos::int21(r);
    c = static_cast<char>(r.ax & 0xff);
    if (c == '\0') {
        registers x;
        x.ax = 0x0700;
        ::dos::int21(x);
        if ((x.ax & 0xff) == 0)
            c = '\x03';
    }
    if (c == '\x03')
        dos_break_seen = 1;
    registers flush;
    flush.ax = 0x0c00;
    ::dos::int21(flush);
    char shown[3] = {c >= ' ' && c < 0x7f ? c : ' ', '\r', '\n'};
    registers w;
    w.ax = 0x4000;
    w.bx = 2;
    w.cx = 3;
    w.dx = address(shown);
    ::dos::int21(w);
    return !stopped();
}

// The BIOS keeps the columns of the screen at 0040:004Ah.
unsigned screen_width() noexcept
{
    unsigned err = 0;
    if (!::dos::device_info(2, err) || (err & 0x82) != 0x82)
        return 0;
    const unsigned columns = ::dos::far_word(0x40, 0x4a);
    return columns >= 40 && columns <= 255 ? columns : 80;
}

bool answers_take_one_key() noexcept
{
    return true;
}

const char* stop_name() noexcept
{
    return "Ctrl-C";
}

} // namespace host
