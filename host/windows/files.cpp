// The host layer over the Win32 API.
//
// Files are reached through CreateFileW, ReadFile and WriteFile alone, so
// no byte is added or dropped below the stream layer.  Names travel through
// the layers above as UTF-8 and become UTF-16 here; the command line is
// taken as UTF-16 from the system and handed up as UTF-8.
#include "host/files.hpp"
#include "host/windows/console_text.hpp"
#include "host/windows/wide_names.hpp"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>

namespace host {

using namespace win32;

namespace {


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

} // namespace

bool close_handle(std::intptr_t handle) noexcept
{
    return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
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
        HANDLE h = ::CreateFileW(w.get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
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
        if (::WriteFile(h, p + done, want, &put, nullptr) == 0 || put == 0) {
            write_error = ::GetLastError();
            break;
        }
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

std::intptr_t std_input() noexcept
{
    return reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_INPUT_HANDLE));
}

std::intptr_t std_output() noexcept
{
    return reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_OUTPUT_HANDLE));
}

std::intptr_t std_error() noexcept
{
    return reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_ERROR_HANDLE));
}

// The arguments are split by the system's own rules for a command line and
// kept, in one block, until the process ends.  Should that fail, the ones
// the C runtime gave are left in place.
void start_program(int& argc, char**& argv) noexcept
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
