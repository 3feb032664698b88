// The editing services over MS-DOS, by INT 21h.
//
// DOS has one user, no links and no permissions, but a file's attributes,
// and no rename over an existing file: a record is put in place in three
// renames, so that at every moment the record or a complete file beside
// it holds each version.
#include "host/edit.hpp"
#include "host/dos/open.hpp"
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

bool call(registers& r) noexcept
{
    return ::dos::int21(r);
}

bool device_word(int handle, unsigned& word) noexcept
{
    return ::dos::device_info(handle, word);
}

bool attributes(const char* name, unsigned& attr) noexcept
{
    registers r;
    r.ax = 0x4300;
    r.dx = address(name);
    if (!call(r))
        return false;
    attr = r.cx;
    return true;
}

bool set_attributes(const char* name, unsigned attr) noexcept
{
    registers r;
    r.ax = 0x4301;
    r.cx = attr & 0x27;
    r.dx = address(name);
    return call(r);
}

bool rename(const char* from, const char* to) noexcept
{
    registers r;
    r.ax = 0x5600;
    r.dx = address(from);
    r.di = address(to);
    return call(r);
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
    call(r);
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
    for (bool more = call(r); more;) {
        if (dta.name[0] != '.' && n + 2 + std::strlen(dta.name) <= 128) {
            path[n] = '\\';
            std::strcpy(path + n + 1, dta.name);
            if (dta.attr & 0x10) {
                empty_folder(path, n + 1 + std::strlen(dta.name));
                path[n + 1 + std::strlen(dta.name)] = '\0';
                registers d;
                d.ax = 0x3a00;
                d.dx = address(path);
                call(d);
                set_transfer_area(&dta);
            } else {
                set_attributes(path, 0);
                registers d;
                d.ax = 0x4100;
                d.dx = address(path);
                call(d);
            }
        }
        registers next;
        next.ax = 0x4f00;
        more = call(next);
    }
    path[n] = '\0';
}

bool exists(const char* name) noexcept
{
    unsigned attr = 0;
    return attributes(name, attr) && !(attr & 0x10);
}

// True for a name that ends in ext, in either case.
bool ends_in(const char* name, const char* ext) noexcept
{
    const std::size_t n = std::strlen(name);
    if (n < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = name[n - 4 + i];
        if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != ext[i])
            return false;
    }
    return true;
}

// The program a command's first word names, as the command interpreter
// would find it: as given, then with .COM, .EXE and .BAT, here and along
// the PATH.  Found, the full name is put in out.  A command of the
// interpreter's own is no editor, and is not found.
enum class found { nothing, program, batch };
found find_program(const char* word, std::size_t n, char (&out)[128]) noexcept
{
    const char* dot = static_cast<const char*>(std::memchr(word, '.', n));
    const bool has_folder = std::memchr(word, '\\', n) != nullptr || std::memchr(word, ':', n) != nullptr;
    // Read once: what variable() gives is kept until the program ends.
    static const char* search = nullptr;
    static bool looked = false;
    if (!looked) {
        search = variable("PATH");
        looked = true;
    }
    const char* path = has_folder ? nullptr : search;
    const char* at = "";
    for (bool here = true;; here = false) {
        std::size_t folder = 0;
        if (!here) {
            if (path == nullptr || *path == '\0')
                return found::nothing;
            const char* end = std::strchr(path, ';');
            folder = end != nullptr ? static_cast<std::size_t>(end - path) : std::strlen(path);
            at = path;
            path = end != nullptr ? end + 1 : path + folder;
            if (folder == 0)
                continue;
        }
        for (const char* ext : {"", ".COM", ".EXE", ".BAT"}) {
            if ((dot != nullptr) != (*ext == '\0'))
                continue;
            if (folder + 1 + n + 5 > sizeof out)
                continue;
            std::memcpy(out, at, folder);
            std::size_t k = folder;
            if (folder != 0 && out[k - 1] != '\\')
                out[k++] = '\\';
            std::memcpy(out + k, word, n);
            std::strcpy(out + k + n, ext);
            const bool batch = ends_in(out, ".BAT");
            if ((batch || ends_in(out, ".COM") || ends_in(out, ".EXE")) && exists(out))
                return batch ? found::batch : found::program;
        }
    }
}

struct [[gnu::packed]] exec_block {
    unsigned short environment;
    unsigned short tail_offset, tail_segment;
    unsigned short fcb1_offset, fcb1_segment;
    unsigned short fcb2_offset, fcb2_segment;
};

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

// Nothing is held here yet: two runs that end together may both find the
// record as they showed it.
file hold(const char*) noexcept
{
    return file();
}

bool is_disk_file(const file& f) noexcept
{
    unsigned word = 0;
    return f.is_open() && device_word(static_cast<int>(f.get()), word) && !(word & device_bit);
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
    return call(r) || r.ax == 1;
}

// DOS keeps no room aside: the writing finds out.
write_over ready_to_write_over(const file& f, const file&) noexcept
{
    registers r;
    r.ax = 0x4200;
    r.bx = static_cast<unsigned>(f.get());
    return call(r) ? write_over::ready : write_over::failed;
}

// A write of no bytes cuts the file where its position stands.
bool cut_here(const file& f) noexcept
{
    registers r;
    r.ax = 0x4000;
    r.bx = static_cast<unsigned>(f.get());
    return call(r);
}

// The old record goes aside, its attributes cleared so that it may be
// renamed, the new one takes its name and attributes, and the old one is
// removed.  Every call is checked: should a rename fail, the old record
// gets its name and attributes back, and only where that fails too does it
// stay aside.
replaced replace(const char* from, const char* to, const char* aside) noexcept
{
    unsigned attr = 0;
    if (!attributes(to, attr) || !set_attributes(to, 0))
        return replaced::unchanged;
    if (!rename(to, aside)) {
        set_attributes(to, attr);
        return replaced::unchanged;
    }
    if (!rename(from, to)) {
        if (!rename(aside, to))
            return replaced::aside;
        set_attributes(to, attr);
        return replaced::unchanged;
    }
    set_attributes(to, attr);
    remove(aside);
    return replaced::done;
}

bool remove(const char* name) noexcept
{
    registers r;
    r.ax = 0x4100;
    r.dx = address(name);
    return call(r);
}

const char* final_name(const char* name) noexcept
{
    return name;
}

// In TEMP, else TMP, else the current folder; two letters of prefix and
// six of the run's own, an 8.3 name.
const char* make_private_folder(const char* prefix) noexcept
{
    const char* base = variable("TEMP");
    if (base == nullptr)
        base = variable("TMP");
    if (base == nullptr)
        base = ".";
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
    call(t);
    unsigned long seed = (static_cast<unsigned long>(t.cx) << 16 | t.dx) ^ ::dos::own_segment();
    for (int attempt = 0; attempt < 50; ++attempt) {
        name[k] = static_cast<char>(prefix[0] & ~0x20);
        name[k + 1] = static_cast<char>(prefix[1] & ~0x20);
        seed = seed * 1103515245UL + 12345UL;
        unsigned long v = seed;
        for (int i = 0; i < 6; ++i, v /= 36)
            name[k + 2 + i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[v % 36];
        name[k + 8] = '\0';
        registers r;
        r.ax = 0x3900;
        r.dx = address(name);
        if (call(r))
            return name;
        if (r.ax != 5)
            return nullptr;
    }
    return nullptr;
}

// One program runs at a time: none can move the folder meanwhile.
bool folder_in_place(const char*) noexcept
{
    return true;
}

bool remove_folder(const char* name) noexcept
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
    return call(r);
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

const char* plain_editor() noexcept
{
    return "EDIT";
}

// A .COM or .EXE program is started itself, so that its exit status is
// known; a batch file through the command interpreter, COMSPEC /C, whose
// status tells nothing of the batch file's own.  A command that is neither
// cannot be started: the interpreter would say so and end with 0, as if
// the editor had run.  Before the first, the
// memory past this program's one segment is given back, for the editor.
// While it runs, a Ctrl-C that reaches this program's handler is let pass.
int run_command(const char* command, const char* argument) noexcept
{
    static bool shrunk = false;
    if (!shrunk) {
        registers m;
        m.ax = 0x4a00;
        m.bx = 0x1000;
        shrunk = call(m);
    }
    while (*command == ' ')
        ++command;
    std::size_t word = 0;
    while (command[word] != '\0' && command[word] != ' ')
        ++word;
    static char program[128];
    static unsigned char tail[128];
    const char* rest = command + word;
    const char* lead = "";
    const found what = find_program(command, word, program);
    if (what == found::nothing)
        return -1;
    if (what == found::batch) {
        static const char* shell = nullptr;
        if (shell == nullptr)
            shell = variable("COMSPEC");
        if (shell == nullptr || std::strlen(shell) >= sizeof program)
            shell = "\\COMMAND.COM";
        std::strcpy(program, shell);
        rest = command;
        lead = " /C ";
    }
    std::size_t t = 0;
    for (const char* part : {lead, rest, " ", argument}) {
        for (const char* p = part; *p != '\0'; ++p) {
            if (t == 126)
                return -1;
            tail[1 + t++] = static_cast<unsigned char>(*p);
        }
    }
    tail[0] = static_cast<unsigned char>(t);
    tail[1 + t] = '\r';
    const auto seg = static_cast<unsigned short>(::dos::own_segment());
    static exec_block block;
    block = {0, static_cast<unsigned short>(address(tail)), seg, 0x5c, seg, 0x6c, seg};
    registers r;
    r.ax = 0x4b00;
    r.bx = address(&block);
    r.dx = address(program);
    dos_breaks = 2;
    const bool started = call(r);
    dos_breaks = 1;
    if (!started)
        return -1;
    registers code;
    code.ax = 0x4d00;
    call(code);
    return (code.ax >> 8) != 0 ? 255 : static_cast<int>(code.ax & 0xff);
}

// Standard input and standard error are both the console.
bool can_ask() noexcept
{
    unsigned in = 0, err = 0;
    return device_word(0, in) && device_word(2, err) && (in & 0x81) == 0x81 && (err & 0x82) == 0x82;
}

bool read_answer(char& c) noexcept
{
    registers r;
    r.ax = 0x3f00;
    r.bx = 0;
    r.cx = 1;
    r.dx = address(&c);
    return call(r) && r.ax == 1 && !stopped();
}

} // namespace host
