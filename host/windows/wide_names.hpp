// Names between UTF-8, as the layers above hold them, and UTF-16, as the
// Win32 calls take them: shared by the file services and the editing
// services of this host.
#pragma once

#include "host/files.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdlib>

namespace host::win32 {

// The error of the last write that stopped short, until disk_trouble()
// tells of it.
inline DWORD write_error = 0;

inline HANDLE handle_of(const file& f) noexcept
{
    return reinterpret_cast<HANDLE>(f.get());
}

// UTF-8 as UTF-16, on the heap, for the caller to free; nullptr when the
// text is not UTF-8 or memory runs out.
wchar_t* widen(const char* utf8) noexcept;

// UTF-16 to UTF-8, stored at out unless it is nullptr; returns the count
// of bytes, the terminator included.  A half of a pair that has no other
// half is written as its own three bytes, which no conversion back to
// UTF-16 accepts.
std::size_t to_utf8(const wchar_t* w, char* out) noexcept;

// UTF-16 as UTF-8, on the heap until the process ends; nullptr when memory
// runs out.
const char* narrow(const wchar_t* w) noexcept;

// A name as UTF-16, converted from UTF-8, on the heap; empty when the name
// is not valid UTF-8 or memory runs out, so that such a name fails to open.
// A name whose full path is too long for the plain form, relative or not,
// is made whole and given the prefix that lifts the limit of MAX_PATH
// characters; a device, such as NUL at the end of any path, keeps the
// device form (\\.\NUL) that the system gives it.  A name whose full
// path, prefix included, passes the system's limit of 32,767 characters
// stays empty: such a name fails to open on Windows, and wine would cut its
// length short and open a shorter path, another file.
class wide_name {
public:
    explicit wide_name(const char* utf8) noexcept;
    ~wide_name() { std::free(name_); }
    wide_name(const wide_name&) = delete;
    wide_name& operator=(const wide_name&) = delete;

    const wchar_t* get() const noexcept { return name_; }

    // \\?\ names are taken as given, and so are \\.\ device names.
    static bool is_whole(const wchar_t* w) noexcept
    {
        return w[0] == L'\\' && w[1] == L'\\' && (w[2] == L'?' || w[2] == L'.') && w[3] == L'\\';
    }

private:
    // The longest name the system takes, in UTF-16 units, prefix included
    // and the terminator not.
    static constexpr DWORD longest = 32767;

    // A length with its terminator that every call takes in the plain form.
    static bool fits(DWORD with_terminator) noexcept { return with_terminator <= MAX_PATH - 12; }

    wchar_t* name_ = nullptr;
};

// A name made whole, as calls that take no relative name need it, on the
// heap for the caller to free; nullptr as for wide_name.
wchar_t* full_name(const char* utf8) noexcept;

} // namespace host::win32
