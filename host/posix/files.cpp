// The host layer over POSIX.
#include "host/files.hpp"
#include "host/posix/descriptors.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using posix::fd;

// A close is never tried again, whatever it reports: the descriptor is
// gone either way.
bool close_handle(std::intptr_t handle) noexcept
{
    return ::close(static_cast<int>(handle)) == 0;
}

file open_read(const char* name) noexcept
{
    struct stat st;
    return posix::open_existing(name, O_RDONLY, st);
}

file open_write(const char* name, unsigned flags, int prot) noexcept
{
    int how = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    if (flags & create)
        how |= O_CREAT;
    if (flags & exclusive)
        how |= O_EXCL;
    int h = ::open(name, how, static_cast<mode_t>(prot));
    return h < 0 ? file() : file(h);
}

long read(const file& f, void* buf, std::size_t n) noexcept
{
    for (;;) {
        ssize_t got = ::read(fd(f), buf, n);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno != EINTR)
            return -1;
    }
}

// A short count from the host is not yet a failure: the rest is offered
// again, and only a call that moves nothing or reports an error ends it.
long write(const file& f, const void* buf, std::size_t n) noexcept
{
    const char* p = static_cast<const char*>(buf);
    std::size_t done = 0;
    while (done < n) {
        ssize_t put = ::write(fd(f), p + done, n - done);
        if (put > 0)
            done += static_cast<std::size_t>(put);
        else if (put == 0 || errno != EINTR)
            break;
    }
    if (done < n)
        posix::write_error = errno;
    return done == 0 && n != 0 ? -1 : static_cast<long>(done);
}

bool seek_relative(const file& f, long offset) noexcept
{
    return ::lseek(fd(f), static_cast<off_t>(offset), SEEK_CUR) != -1;
}

bool is_char_device(const file& f) noexcept
{
    struct stat st;
    return ::fstat(fd(f), &st) == 0 && S_ISCHR(st.st_mode);
}

bool truncate(const file& f) noexcept
{
    struct stat st;
    if (::fstat(fd(f), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
        return true;
    return ::ftruncate(fd(f), 0) == 0 && ::lseek(fd(f), 0, SEEK_SET) == 0;
}

namespace {

bool same_regular(const struct stat& a, const struct stat& b) noexcept
{
    return S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool same_file(const file& f, const char* name) noexcept
{
    struct stat a, b;
    return ::fstat(fd(f), &a) == 0 && ::stat(name, &b) == 0 && same_regular(a, b);
}

bool same_file(const file& a, const file& b) noexcept
{
    struct stat x, y;
    return ::fstat(fd(a), &x) == 0 && ::fstat(fd(b), &y) == 0 && same_regular(x, y);
}

bool is_standard_output(const file& f) noexcept
{
    struct stat a, b;
    if (::fstat(fd(f), &a) != 0 || ::fstat(STDOUT_FILENO, &b) != 0)
        return false;
    const bool shared = S_ISREG(a.st_mode) || S_ISFIFO(a.st_mode);
    return shared && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::intptr_t std_input() noexcept
{
    return STDIN_FILENO;
}

std::intptr_t std_output() noexcept
{
    return STDOUT_FILENO;
}

std::intptr_t std_error() noexcept
{
    return STDERR_FILENO;
}

// The command line is bytes already, passed on as the user typed them.
// What the file-size signal did is kept for the editor.
void start_program(int&, char**&) noexcept
{
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    ::sigemptyset(&ignored.sa_mask);
    ::sigaction(SIGXFSZ, &ignored, &posix::file_size_before);
}

void exit(int status) noexcept
{
    std::exit(status);
}

} // namespace host
