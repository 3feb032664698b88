// The folder of the edited text over DOS: named by the run, in TEMP, and
// emptied by a search of its entries.
#include "host/folders.hpp"
#include "host/shared/drive_names.hpp"
#include "host/environment.hpp"
#include "host/dos/file_attributes.hpp"
#include "host/shared/drawn_names.hpp"

#include "doscrt/dos.hpp"

#include <cstdlib>
#include <cstring>

namespace host {

namespace {

using ::dos::address;
using ::dos::registers;
using dos_files::attributes;
using dos_files::set_attributes;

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

// In TEMP, else TMP, else the current folder.
// DOS has one user.
void keep_made_files_private() noexcept {}

const char* temporary_folder() noexcept
{
    // Looked up once: each look takes a copy from the pool that is never
    // given back, and a run of many records makes a folder for each.
    static const char* base = nullptr;
    if (base == nullptr)
        base = variable("TEMP");
    if (base == nullptr)
        base = variable("TMP");
    if (base == nullptr)
        base = ".";
    return base;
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
    unsigned attr = 0;
    return drawn_for(base_name(name), prefix, true) && attributes(name, attr) && (attr & 0x10) != 0 ? name : nullptr;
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

// DOS runs one program at a time: no other run can take the edit up.
file hold_edit(const file&, const char*, taking& how, unsigned long& holder) noexcept
{
    how = taking::not_offered;
    holder = 0;
    return file();
}

bool eight_three() noexcept
{
    return true;
}

const char* base_name(const char* name) noexcept
{
    return base_after_drive(name);
}

char separator() noexcept
{
    return '\\';
}

} // namespace host
