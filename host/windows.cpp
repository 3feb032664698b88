// The host layer over the Win32 API.
//
// Files are reached through CreateFileW, ReadFile and WriteFile alone, so
// no byte is added or dropped below the stream layer.  Names travel through
// the layers above as UTF-8 and become UTF-16 here; the command line is
// taken as UTF-16 from the system and handed up as UTF-8.
#include "host/host.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace host {

namespace {

HANDLE handle_of(const file& f) noexcept
{
    return reinterpret_cast<HANDLE>(f.get());
}

// A name as UTF-16, converted from UTF-8, on the heap; empty when the name
// is not valid UTF-8 or memory runs out, so that such a name fails to open.
class wide_name {
public:
    explicit wide_name(const char* utf8) noexcept
    {
        const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
        if (n <= 1)
            return;
        // Room for the \\?\UNC\ that a long name may need in front.
        constexpr int extra = 8;
        auto* plain = static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(wchar_t)));
        if (plain == nullptr)
            return;
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, plain, n);
        if (n - 1 < MAX_PATH - 12 || !is_absolute(plain)) {
            name_ = plain;
            return;
        }
        // A long absolute name is made whole (separators, . and ..) and
        // given the prefix that lifts the limit of MAX_PATH characters.
        const DWORD full = ::GetFullPathNameW(plain, 0, nullptr, nullptr);
        auto* longer = full == 0 ? nullptr
                                 : static_cast<wchar_t*>(std::malloc((full + extra) * sizeof(wchar_t)));
        if (longer == nullptr) {
            std::free(plain);
            return;
        }
        const bool unc = plain[0] == L'\\' && plain[1] == L'\\';
        const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
        const std::size_t skip = unc ? 1 : 0; // \\server becomes \\?\UNC\server
        const std::size_t plen = std::wcslen(prefix);
        std::wmemcpy(longer, prefix, plen);
        const DWORD got = ::GetFullPathNameW(plain, full, longer + plen, nullptr);
        std::free(plain);
        if (got == 0 || got >= full) {
            std::free(longer);
            return;
        }
        if (skip)
            std::wmemmove(longer + plen, longer + plen + skip, got + 1 - skip);
        name_ = longer;
    }
    ~wide_name() { std::free(name_); }
    wide_name(const wide_name&) = delete;
    wide_name& operator=(const wide_name&) = delete;

    const wchar_t* get() const noexcept { return name_; }

private:
    // A drive and a separator, or a UNC name; \\?\ names are kept as given.
    static bool is_absolute(const wchar_t* w) noexcept
    {
        if (w[0] == L'\\' && w[1] == L'\\')
            return w[2] != L'?' && w[2] != L'.';
        const bool drive = (w[0] >= L'A' && w[0] <= L'Z') || (w[0] >= L'a' && w[0] <= L'z');
        return drive && w[1] == L':' && (w[2] == L'\\' || w[2] == L'/');
    }

    wchar_t* name_ = nullptr;
};

// The volume serial number and file index tell a file; wine reports the
// serial as 0 on some file systems, so size and last write time must agree
// as well before two disk files count as one.
bool identify(HANDLE h, BY_HANDLE_FILE_INFORMATION& id) noexcept
{
    return ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &id) != 0;
}

bool same(const BY_HANDLE_FILE_INFORMATION& x, const BY_HANDLE_FILE_INFORMATION& y) noexcept
{
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow && x.nFileSizeHigh == y.nFileSizeHigh &&
           x.nFileSizeLow == y.nFileSizeLow &&
           x.ftLastWriteTime.dwLowDateTime == y.ftLastWriteTime.dwLowDateTime &&
           x.ftLastWriteTime.dwHighDateTime == y.ftLastWriteTime.dwHighDateTime;
}

// Only a console has a console mode: one call, made for every write.
bool is_console(HANDLE h) noexcept
{
    DWORD mode;
    return ::GetConsoleMode(h, &mode) != 0;
}

// A console is written in UTF-16, so that every character shows whatever
// its code page.  A character whose UTF-8 bytes are split between two calls
// waits, in the few bytes kept here for each of the two standard channels.
struct console_tail {
    HANDLE handle = nullptr;
    unsigned char bytes[4] = {};
    std::size_t count = 0;
};

console_tail tails[2];

console_tail* tail_for(HANDLE h) noexcept
{
    for (console_tail& t : tails) {
        if (t.handle == h)
            return &t;
    }
    for (console_tail& t : tails) {
        if (t.handle == nullptr) {
            t.handle = h;
            return &t;
        }
    }
    return nullptr;
}

// The count of bytes at the end of p[0, n) that start a character whose
// other bytes have not come yet.
std::size_t unfinished(const unsigned char* p, std::size_t n) noexcept
{
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char c = p[n - back];
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return len > back ? back : 0;
    }
    return 0;
}

bool write_wide(HANDLE h, const unsigned char* p, std::size_t n) noexcept
{
    if (n == 0)
        return true;
    wchar_t wide[1024];
    const char* text = reinterpret_cast<const char*>(p);
    while (n != 0) {
        // At most 512 bytes a piece, cut before an unfinished character, so
        // that each piece converts to at most 512 UTF-16 units.
        std::size_t piece = n < 512 ? n : 512;
        if (piece < n)
            piece -= unfinished(p, piece);
        const int w = ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(piece), wide, 1024);
        DWORD done = 0;
        if (w <= 0 || ::WriteConsoleW(h, wide, static_cast<DWORD>(w), &done, nullptr) == 0 ||
            done != static_cast<DWORD>(w))
            return false;
        text += piece;
        p += piece;
        n -= piece;
    }
    return true;
}

long write_console(HANDLE h, const unsigned char* p, std::size_t n) noexcept
{
    console_tail* t = tail_for(h);
    std::size_t used = 0;
    if (t != nullptr && t->count != 0) {
        // Complete the character left over from the last call first.
        while (used < n && t->count < 4 && (p[used] & 0xC0) == 0x80)
            t->bytes[t->count++] = p[used++];
        if (unfinished(t->bytes, t->count) != 0 && used == n)
            return static_cast<long>(n);
        if (!write_wide(h, t->bytes, t->count))
            return -1;
        t->count = 0;
    }
    std::size_t keep = t != nullptr ? unfinished(p + used, n - used) : 0;
    if (!write_wide(h, p + used, n - used - keep))
        return -1;
    if (keep != 0) {
        std::memcpy(t->bytes, p + n - keep, keep);
        t->count = keep;
    }
    return static_cast<long>(n);
}

} // namespace

file& file::operator=(file&& other) noexcept
{
    if (this != &other) {
        if (is_open())
            ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = other.release();
    }
    return *this;
}

file::~file()
{
    if (is_open())
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Other programs may go on reading, writing, renaming or deleting a file we
// read, as Windows tools allow; a directory does not open without
// FILE_FLAG_BACKUP_SEMANTICS, and is refused in any case.
file open_read(const char* name) noexcept
{
    wide_name w(name);
    if (w.get() == nullptr)
        return file();
    HANDLE h = ::CreateFileW(w.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return file();
    file f(reinterpret_cast<std::intptr_t>(h));
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(h) == FILE_TYPE_DISK &&
        (::GetFileInformationByHandle(h, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)))
        return file();
    return f;
}

// A created file is an ordinary file: permission bits have no meaning on
// this host.  An existing file is emptied once it is open, which works for
// a hidden file too, and is skipped for devices.
file open_write(const char* name, unsigned flags, int) noexcept
{
    wide_name w(name);
    if (w.get() == nullptr)
        return file();
    DWORD disposition = OPEN_EXISTING;
    if ((flags & create) && (flags & exclusive))
        disposition = CREATE_NEW;
    else if (flags & create)
        disposition = OPEN_ALWAYS;
    const DWORD access = (flags & append) ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE;
    HANDLE h = ::CreateFileW(w.get(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return file();
    file f(reinterpret_cast<std::intptr_t>(h));
    if (::GetFileType(h) != FILE_TYPE_DISK)
        return f;
    // The system refuses to write a read-only file, but wine run by root
    // does not: the attribute is tested here too, before anything changes.
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(h, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return file();
    if ((flags & truncate) && ::SetEndOfFile(h) == 0)
        return file();
    return f;
}

// A pipe whose writer has gone reports a broken pipe: that is its end.
long read(const file& f, void* buf, std::size_t n) noexcept
{
    const DWORD want = n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(n);
    DWORD got = 0;
    if (::ReadFile(handle_of(f), buf, want, &got, nullptr) == 0)
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(got);
}

// A short count from the host is not yet a failure: the rest is offered
// again, and only a call that moves nothing or reports an error ends it.
long write(const file& f, const void* buf, std::size_t n) noexcept
{
    const HANDLE h = handle_of(f);
    const auto* p = static_cast<const unsigned char*>(buf);
    if (is_console(h))
        return write_console(h, p, n);
    std::size_t done = 0;
    while (done < n) {
        const std::size_t left = n - done;
        const DWORD want = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(left);
        DWORD put = 0;
        if (::WriteFile(h, p + done, want, &put, nullptr) == 0 || put == 0)
            break;
        done += put;
    }
    return done == 0 && n != 0 ? -1 : static_cast<long>(done);
}

bool seek_relative(const file& f, long offset) noexcept
{
    const HANDLE h = handle_of(f);
    if (::GetFileType(h) != FILE_TYPE_DISK)
        return false;
    LARGE_INTEGER move;
    move.QuadPart = offset;
    return ::SetFilePointerEx(h, move, nullptr, FILE_CURRENT) != 0;
}

bool close(file& f) noexcept
{
    return ::CloseHandle(reinterpret_cast<HANDLE>(f.release())) != 0;
}

bool is_char_device(const file& f) noexcept
{
    return ::GetFileType(handle_of(f)) == FILE_TYPE_CHAR;
}

// The name is opened with no access at all and creating nothing, which
// neither changes the file nor fails for a file that another program holds.
bool same_file(const file& f, const char* name) noexcept
{
    wide_name w(name);
    if (w.get() == nullptr)
        return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    if (!identify(handle_of(f), a))
        return false;
    HANDLE h = ::CreateFileW(w.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool found = identify(h, b);
    ::CloseHandle(h);
    return found && same(a, b);
}

// Only a disk file can be opened a second time by its name here: pipes of
// the command interpreter have none, and a console only shows.
bool is_standard_output(const file& f) noexcept
{
    BY_HANDLE_FILE_INFORMATION a, b;
    return identify(handle_of(f), a) && identify(::GetStdHandle(STD_OUTPUT_HANDLE), b) && same(a, b);
}

std::intptr_t std_output() noexcept
{
    return reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_OUTPUT_HANDLE));
}

std::intptr_t std_error() noexcept
{
    return reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_ERROR_HANDLE));
}

namespace {

// UTF-16 to UTF-8; a half of a pair that has no other half is written as
// its own three bytes, which no conversion back to UTF-16 accepts.
std::size_t to_utf8(const wchar_t* w, char* out) noexcept
{
    std::size_t n = 0;
    auto put = [&](unsigned v) {
        if (out != nullptr)
            out[n] = static_cast<char>(v);
        ++n;
    };
    for (; *w != 0; ++w) {
        unsigned c = static_cast<unsigned>(*w);
        if (c >= 0xD800 && c < 0xDC00 && w[1] >= 0xDC00 && w[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned>(w[1]) - 0xDC00);
            ++w;
        }
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | c >> 6);
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | c >> 12);
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | c >> 18);
            put(0x80 | (c >> 12 & 0x3F));
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    put(0);
    return n;
}

} // namespace

// The arguments are split by the system's own rules for a command line and
// kept, in one block, until the process ends.  Should that fail, the ones
// the C runtime gave are left in place.
void utf8_arguments(int& argc, char**& argv) noexcept
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return;
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += to_utf8(wide[i], nullptr);
    const std::size_t table = (static_cast<std::size_t>(count) + 1) * sizeof(char*);
    auto* block = static_cast<char*>(std::malloc(table + bytes));
    if (block == nullptr) {
        ::LocalFree(wide);
        return;
    }
    char** args = reinterpret_cast<char**>(block);
    char* text = block + table;
    for (int i = 0; i < count; ++i) {
        args[i] = text;
        text += to_utf8(wide[i], text);
    }
    args[count] = nullptr;
    ::LocalFree(wide);
    argc = count;
    argv = args;
}

void exit(int status) noexcept
{
    ::ExitProcess(static_cast<UINT>(status));
}

} // namespace host
