// The files of the host layer, the only code that calls the operating
// system: the few file and console services every program needs, with
// untranslated (binary) access to every file; the text rules belong to
// the stream layer above.  Each host family implements it in a folder of
// its own below this one (posix/, windows/, dos/); nothing host-specific
// is visible from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Closes a handle of the host, by the host's one call for it: all that the
// file class and close() need of each host.
bool close_handle(std::intptr_t handle) noexcept;

// A handle of the host kept as a small move-only value; -1 while closed.
// Destroying an open handle closes it and ignores the result, so a destructor
// never fails: callers who care about the result call close() themselves.
class file {
public:
    constexpr file() noexcept = default;
    constexpr explicit file(std::intptr_t handle) noexcept : handle_(handle) {}
    file(file&& other) noexcept : handle_(other.release()) {}
    file& operator=(file&& other) noexcept
    {
        if (this != &other) {
            if (is_open())
                close_handle(handle_);
            handle_ = other.release();
        }
        return *this;
    }
    file(const file&) = delete;
    file& operator=(const file&) = delete;
    ~file()
    {
        if (is_open())
            close_handle(handle_);
    }

    bool is_open() const noexcept { return handle_ != -1; }
    std::intptr_t get() const noexcept { return handle_; }

    // Gives up ownership without closing, for handles the process lent us.
    std::intptr_t release() noexcept
    {
        std::intptr_t handle = handle_;
        handle_ = -1;
        return handle;
    }

private:
    std::intptr_t handle_ = -1;
};

// Flags of open_write().  An existing file is never cut by the open: that
// is truncate(), once the caller knows which file it has.
enum : unsigned {
    create = 0x1,    // create the file when it does not exist
    exclusive = 0x2, // fail when it does exist
};

// Opens an existing file for reading.  A directory is refused, as the
// converters' users expect from DOS; devices and pipes are accepted.
file open_read(const char* name) noexcept;

// Opens a file for writing, at its start; a created file gets the
// permission bits prot.  A write past a limit on the size of files fails as
// on a full disk; it never ends the process.
file open_write(const char* name, unsigned flags, int prot) noexcept;

// Cuts the file f has open to zero length and moves to its start; a device
// or a pipe is left as it is.  False when the host refuses.
bool truncate(const file& f) noexcept;

// Both return the count of bytes moved, or -1 when the host reports an
// error.  A read returns 0 only at the end of the input; a write returns
// less than n only when the host stopped accepting bytes.
long read(const file& f, void* buf, std::size_t n) noexcept;
long write(const file& f, const void* buf, std::size_t n) noexcept;

// Moves the position by offset bytes from the current one; false if the
// handle cannot seek (a pipe, a terminal).
bool seek_relative(const file& f, long offset) noexcept;

// Closes the handle, which is released even when the host reports an error.
inline bool close(file& f) noexcept
{
    return close_handle(f.release());
}

// True for a terminal and other character devices.
bool is_char_device(const file& f) noexcept;

// True when name denotes the same regular file that f has open, under any
// spelling of its path or through any link.
bool same_file(const file& f, const char* name) noexcept;

// True when a and b have the same regular file open.  Identity rests on
// what the file system keeps for the life of a file, never on its size or
// times, which another program may change between two looks.
bool same_file(const file& a, const file& b) noexcept;

// True when standard output reaches the very file or pipe that f has open,
// so that what is written to one lands among the bytes of the other.  A
// terminal or other device does not count: what it is sent is only shown.
bool is_standard_output(const file& f) noexcept;

// The standard input, output and error handles, lent by the process; read
// and written as bytes, as every file is.
std::intptr_t std_input() noexcept;
std::intptr_t std_output() noexcept;
std::intptr_t std_error() noexcept;

// The start of every program, before anything else: argc and argv made its
// arguments as UTF-8, where the host keeps its command line in another
// form (names are passed on in UTF-8 from here up; a character that UTF-8
// cannot hold, half of a UTF-16 pair, is kept in a form that no open
// accepts, so that such a name fails to open); and on POSIX a write past
// the file-size limit made to fail with EFBIG, which the writer reports
// like any other failed write, where the signal's default would end the
// process without a word.
void start_program(int& argc, char**& argv) noexcept;

// Ends the process with the given status, after the exit handlers ran.
[[noreturn]] void exit(int status) noexcept;

} // namespace host
