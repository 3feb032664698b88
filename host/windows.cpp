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
#include <initializer_list>

namespace host {

namespace {

HANDLE handle_of(const file& f) noexcept
{
    return reinterpret_cast<HANDLE>(f.get());
}

// UTF-8 as UTF-16, on the heap, for the caller to free; nullptr when the
// text is not UTF-8 or memory runs out.
wchar_t* widen(const char* utf8) noexcept
{
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    auto* w = n <= 0 ? nullptr : static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(wchar_t)));
    if (w != nullptr)
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, w, n);
    return w;
}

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
    explicit wide_name(const char* utf8) noexcept
    {
        wchar_t* plain = widen(utf8);
        const std::size_t length = plain == nullptr ? 0 : std::wcslen(plain);
        if (length == 0 || length > longest) {
            std::free(plain);
            return;
        }
        const auto n = static_cast<DWORD>(length + 1);
        const DWORD full = is_whole(plain) ? 0 : ::GetFullPathNameW(plain, 0, nullptr, nullptr);
        if (full == 0 || (fits(n) && fits(full))) {
            name_ = plain;
            return;
        }
        // Room for the \\?\UNC\ that a long name may need in front.
        constexpr DWORD extra = 8;
        auto* longer = static_cast<wchar_t*>(std::malloc((full + extra) * sizeof(wchar_t)));
        const DWORD got = longer == nullptr ? 0 : ::GetFullPathNameW(plain, full, longer + extra, nullptr);
        std::free(plain);
        if (got == 0 || got >= full) {
            std::free(longer);
            return;
        }
        wchar_t* whole = longer + extra;
        if (!is_whole(whole) && !fits(got + 1)) {
            const bool unc = whole[0] == L'\\' && whole[1] == L'\\';
            const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
            const std::size_t plen = std::wcslen(prefix);
            // \\server becomes \\?\UNC\server: the prefix takes one backslash.
            whole -= plen - (unc ? 1 : 0);
            std::wmemcpy(whole, prefix, plen);
        }
        if (std::wcslen(whole) > longest) {
            std::free(longer);
            return;
        }
        std::wmemmove(longer, whole, std::wcslen(whole) + 1);
        name_ = longer;
    }
    ~wide_name() { std::free(name_); }
    wide_name(const wide_name&) = delete;
    wide_name& operator=(const wide_name&) = delete;

    const wchar_t* get() const noexcept { return name_; }

private:
    // The longest name the system takes, in UTF-16 units, prefix included
    // and the terminator not.
    static constexpr DWORD longest = 32767;

    // A length with its terminator that every call takes in the plain form.
    static bool fits(DWORD with_terminator) noexcept { return with_terminator <= MAX_PATH - 12; }

    // \\?\ names are taken as given, and so are \\.\ device names.
    static bool is_whole(const wchar_t* w) noexcept
    {
        return w[0] == L'\\' && w[1] == L'\\' && (w[2] == L'?' || w[2] == L'.') && w[3] == L'\\';
    }

    wchar_t* name_ = nullptr;
};

// The end of the volume in a final path: \\?\C: or \\?\UNC\server\share.
const wchar_t* volume_end(const wchar_t* p) noexcept
{
    int parts = std::wcsncmp(p, L"\\\\?\\UNC\\", 8) == 0 ? 5 : 3;
    for (; *p != 0; ++p) {
        if (*p == L'\\' && --parts < 0)
            break;
    }
    return p;
}

// The volume a handle's file lies on, as its final path names it; empty
// when the system cannot tell.
class volume_of {
public:
    explicit volume_of(HANDLE h) noexcept
    {
        const DWORD n = ::GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED);
        path_ = n == 0 ? nullptr : static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
        if (path_ != nullptr && ::GetFinalPathNameByHandleW(h, path_, n, FILE_NAME_NORMALIZED) + 1 == n)
            length_ = static_cast<std::size_t>(volume_end(path_) - path_);
    }
    ~volume_of() { std::free(path_); }
    volume_of(const volume_of&) = delete;
    volume_of& operator=(const volume_of&) = delete;

    bool operator==(const volume_of& other) const noexcept
    {
        return length_ != 0 && length_ == other.length_ &&
               ::CompareStringOrdinal(path_, static_cast<int>(length_), other.path_,
                                      static_cast<int>(length_), TRUE) == CSTR_EQUAL;
    }

private:
    wchar_t* path_ = nullptr;
    std::size_t length_ = 0;
};

// Two handles have one disk file open when its volume and its number on the
// volume agree: the 128-bit file id where the system has one, else the
// volume serial number and the file index.  Nothing that another program
// changes, such as the size or a time, takes part.  A volume without a
// serial number (as wine reports some) is told by the final paths instead.
bool same_disk_file(HANDLE a, HANDLE b) noexcept
{
    if (::GetFileType(a) != FILE_TYPE_DISK || ::GetFileType(b) != FILE_TYPE_DISK)
        return false;
    FILE_ID_INFO x, y;
    if (::GetFileInformationByHandleEx(a, FileIdInfo, &x, sizeof x) != 0 &&
        ::GetFileInformationByHandleEx(b, FileIdInfo, &y, sizeof y) != 0) {
        if (x.VolumeSerialNumber != y.VolumeSerialNumber ||
            std::memcmp(x.FileId.Identifier, y.FileId.Identifier, sizeof x.FileId.Identifier) != 0)
            return false;
        if (x.VolumeSerialNumber != 0)
            return true;
    } else {
        BY_HANDLE_FILE_INFORMATION p, q;
        if (::GetFileInformationByHandle(a, &p) == 0 || ::GetFileInformationByHandle(b, &q) == 0 ||
            p.dwVolumeSerialNumber != q.dwVolumeSerialNumber || p.nFileIndexHigh != q.nFileIndexHigh ||
            p.nFileIndexLow != q.nFileIndexLow)
            return false;
        if (p.dwVolumeSerialNumber != 0)
            return true;
    }
    return volume_of(a) == volume_of(b);
}

// Opens name with no access at all and creating nothing, which neither
// changes the file nor fails for a file that another program holds.
HANDLE look_at(const wchar_t* name) noexcept
{
    return ::CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The command interpreter holds a file it redirects standard output or
// error into, sharing only reading, so that no second open for writing
// succeeds.  When name is that file, a duplicate of the standard handle
// writes it, from its start.
file redirected(const wchar_t* name) noexcept
{
    HANDLE h = look_at(name);
    if (h == INVALID_HANDLE_VALUE)
        return file();
    HANDLE found = nullptr;
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE std_handle = ::GetStdHandle(which);
        if (std_handle != nullptr && std_handle != INVALID_HANDLE_VALUE && same_disk_file(h, std_handle)) {
            found = std_handle;
            break;
        }
    }
    ::CloseHandle(h);
    HANDLE process = ::GetCurrentProcess();
    HANDLE dup = nullptr;
    if (found == nullptr || ::DuplicateHandle(process, found, process, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0)
        return file();
    file f(reinterpret_cast<std::intptr_t>(dup));
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (::SetFilePointerEx(dup, start, nullptr, FILE_BEGIN) == 0)
        return file();
    return f;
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
// this host.  Other programs may go on reading and writing the file, as
// Windows tools allow.
file open_write(const char* name, unsigned flags, int) noexcept
{
    wide_name w(name);
    if (w.get() == nullptr)
        return file();
    file f = (flags & exclusive) ? file() : redirected(w.get());
    if (!f.is_open()) {
        DWORD disposition = OPEN_EXISTING;
        if ((flags & create) && (flags & exclusive))
            disposition = CREATE_NEW;
        else if (flags & create)
            disposition = OPEN_ALWAYS;
        const DWORD access = (flags & append) ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE;
        HANDLE h = ::CreateFileW(w.get(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return file();
        f = file(reinterpret_cast<std::intptr_t>(h));
    }
    if (::GetFileType(handle_of(f)) != FILE_TYPE_DISK)
        return f;
    // The system refuses to write a read-only file, but wine run by root
    // does not: the attribute is tested here too, before anything changes.
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(handle_of(f), &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return file();
    return f;
}

bool truncate(const file& f) noexcept
{
    const HANDLE h = handle_of(f);
    if (::GetFileType(h) != FILE_TYPE_DISK)
        return true;
    LARGE_INTEGER start;
    start.QuadPart = 0;
    return ::SetFilePointerEx(h, start, nullptr, FILE_BEGIN) != 0 && ::SetEndOfFile(h) != 0;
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

bool same_file(const file& f, const char* name) noexcept
{
    wide_name w(name);
    if (w.get() == nullptr)
        return false;
    HANDLE h = look_at(w.get());
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool found = same_disk_file(handle_of(f), h);
    ::CloseHandle(h);
    return found;
}

bool same_file(const file& a, const file& b) noexcept
{
    return same_disk_file(handle_of(a), handle_of(b));
}

// Only a disk file can be opened a second time by its name here: pipes of
// the command interpreter have none, and a console only shows.
bool is_standard_output(const file& f) noexcept
{
    return same_disk_file(handle_of(f), ::GetStdHandle(STD_OUTPUT_HANDLE));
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

bool is_disk_file(const file& f) noexcept
{
    return ::GetFileType(handle_of(f)) == FILE_TYPE_DISK;
}

// A file put in place of another by replace() takes on that file's
// attributes and access rights: there are no permission bits to copy.
bool copy_permissions(const file&, const file&) noexcept
{
    return true;
}

bool flush_to_disk(const file& f) noexcept
{
    return ::FlushFileBuffers(handle_of(f)) != 0;
}

bool replace(const char* from, const char* to) noexcept
{
    wide_name source(from), target(to);
    return source.get() != nullptr && target.get() != nullptr &&
           ::ReplaceFileW(target.get(), source.get(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
}

bool remove(const char* name) noexcept
{
    wide_name w(name);
    return w.get() != nullptr && ::DeleteFileW(w.get()) != 0;
}

// Symbolic links are rare on Windows, and only some users may make them:
// the name is taken as it is.
const char* final_name(const char* name) noexcept
{
    return name;
}

namespace {

// UTF-16 as UTF-8, on the heap until the process ends; nullptr when memory
// runs out.
const char* narrow(const wchar_t* w) noexcept
{
    auto* s = static_cast<char*>(std::malloc(to_utf8(w, nullptr)));
    if (s != nullptr)
        to_utf8(w, s);
    return s;
}

// A variable of the environment as UTF-8, or nullptr when it is unset or
// empty.
const char* variable(const wchar_t* name) noexcept
{
    const DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n <= 1)
        return nullptr;
    auto* w = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    const char* value = nullptr;
    if (w != nullptr && ::GetEnvironmentVariableW(name, w, n) + 1 == n)
        value = narrow(w);
    std::free(w);
    return value;
}

// The keys that interrupt reach every program of the console: while the
// editor runs they are its own.
BOOL WINAPI leave_to_the_editor(DWORD event) noexcept
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

} // namespace

// The folder for temporary files of the user (TMP, TEMP or the profile's)
// is the user's own: a folder made in it is too.
const char* make_private_folder(const char* prefix) noexcept
{
    wchar_t base[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
    const std::size_t plen = std::strlen(prefix);
    if (n == 0 || n > MAX_PATH)
        return nullptr;
    auto* name = static_cast<wchar_t*>(std::malloc((n + plen + 8) * sizeof(wchar_t)));
    if (name == nullptr)
        return nullptr;
    std::wmemcpy(name, base, n);
    for (std::size_t i = 0; i < plen; ++i)
        name[n + i] = static_cast<wchar_t>(prefix[i]);
    wchar_t* tail = name + n + plen;
    tail[0] = L'.';
    tail[7] = L'\0';
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    unsigned long long seed = static_cast<unsigned long long>(now.QuadPart) ^ ::GetCurrentProcessId();
    const char* made = nullptr;
    for (int attempt = 0; attempt < 100 && made == nullptr; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        for (int i = 1; i <= 6; ++i)
            tail[i] = L"abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> (10 + 6 * i)) % 36];
        if (::CreateDirectoryW(name, nullptr) != 0)
            made = narrow(name);
        else if (::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    std::free(name);
    return made;
}

bool remove_folder(const char* name) noexcept
{
    wchar_t* folder = widen(name);
    if (folder == nullptr)
        return false;
    const std::size_t n = std::wcslen(folder);
    auto* path = static_cast<wchar_t*>(std::malloc((n + MAX_PATH + 2) * sizeof(wchar_t)));
    if (path != nullptr) {
        std::wmemcpy(path, folder, n);
        std::wmemcpy(path + n, L"\\*", 3);
        WIN32_FIND_DATAW found;
        HANDLE h = ::FindFirstFileW(path, &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0)
                    continue;
                std::wcscpy(path + n + 1, found.cFileName);
                ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path);
            } while (::FindNextFileW(h, &found) != 0);
            ::FindClose(h);
        }
        std::free(path);
    }
    const bool removed = ::RemoveDirectoryW(folder) != 0;
    std::free(folder);
    return removed;
}

const char* base_name(const char* name) noexcept
{
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    }
    return base;
}

char separator() noexcept
{
    return '\\';
}

const char* editor() noexcept
{
    if (const char* visual = variable(L"VISUAL"))
        return visual;
    if (const char* chosen = variable(L"EDITOR"))
        return chosen;
    return "notepad";
}

// The command line is the command as given and the argument in quotes,
// which a Windows name never holds; the system looks for the program on the
// PATH.  The editor inherits the console and the standard handles.
int run_command(const char* command, const char* argument) noexcept
{
    const std::size_t nc = std::strlen(command), na = std::strlen(argument);
    auto* line = static_cast<char*>(std::malloc(nc + na + 4));
    if (line == nullptr)
        return -1;
    std::memcpy(line, command, nc);
    std::memcpy(line + nc, " \"", 2);
    std::memcpy(line + nc + 2, argument, na);
    std::memcpy(line + nc + 2 + na, "\"", 2);
    wchar_t* wide = widen(line);
    std::free(line);
    if (wide == nullptr)
        return -1;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started = ::CreateProcessW(nullptr, wide, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    std::free(wide);
    if (started == 0)
        return -1;
    ::SetConsoleCtrlHandler(leave_to_the_editor, TRUE);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    ::SetConsoleCtrlHandler(leave_to_the_editor, FALSE);
    DWORD code = 255;
    if (::GetExitCodeProcess(pi.hProcess, &code) == 0)
        code = 255;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return code > 0x7FFFFFFF ? 255 : static_cast<int>(code);
}

void exit(int status) noexcept
{
    ::ExitProcess(static_cast<UINT>(status));
}

} // namespace host
