// The host layer over POSIX.
#include "host/host.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {

namespace {

int fd(const file& f) noexcept
{
    return static_cast<int>(f.get());
}

} // namespace

file& file::operator=(file&& other) noexcept
{
    if (this != &other) {
        if (is_open())
            ::close(static_cast<int>(handle_));
        handle_ = other.release();
    }
    return *this;
}

file::~file()
{
    if (is_open())
        ::close(static_cast<int>(handle_));
}

file open_read(const char* name) noexcept
{
    int h = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (h < 0)
        return file();
    file f(h);
    struct stat st;
    if (::fstat(h, &st) != 0 || S_ISDIR(st.st_mode))
        return file();
    return f;
}

// The default action of SIGXFSZ ends the process without a word when a
// write passes the file-size limit; ignored, the write fails with EFBIG and
// the caller reports it like any other failed write.
file open_write(const char* name, unsigned flags, int prot) noexcept
{
    ::signal(SIGXFSZ, SIG_IGN);
    int how = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    if (flags & create)
        how |= O_CREAT;
    if (flags & exclusive)
        how |= O_EXCL;
    if (flags & append)
        how |= O_APPEND;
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
    return done == 0 && n != 0 ? -1 : static_cast<long>(done);
}

bool seek_relative(const file& f, long offset) noexcept
{
    return ::lseek(fd(f), static_cast<off_t>(offset), SEEK_CUR) != -1;
}

// EINTR is not retried: the descriptor is gone whatever close() reports.
bool close(file& f) noexcept
{
    return ::close(static_cast<int>(f.release())) == 0;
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

std::intptr_t std_output() noexcept
{
    return STDOUT_FILENO;
}

std::intptr_t std_error() noexcept
{
    return STDERR_FILENO;
}

bool is_disk_file(const file& f) noexcept
{
    struct stat st;
    return ::fstat(fd(f), &st) == 0 && S_ISREG(st.st_mode);
}

bool copy_permissions(const file& model, const file& f) noexcept
{
    struct stat st;
    return ::fstat(fd(model), &st) == 0 && ::fchmod(fd(f), st.st_mode & 07777) == 0;
}

bool flush_to_disk(const file& f) noexcept
{
    return ::fsync(fd(f)) == 0;
}

bool replace(const char* from, const char* to) noexcept
{
    return std::rename(from, to) == 0;
}

bool remove(const char* name) noexcept
{
    return ::unlink(name) == 0;
}

const char* final_name(const char* name) noexcept
{
    const char* real = ::realpath(name, nullptr);
    return real != nullptr ? real : name;
}

namespace {

// A variable of the environment, or nullptr when it is unset or empty.
const char* variable(const char* name) noexcept
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

// TMPDIR names the folder for temporary files where it is set; mkdtemp
// makes the folder with the bits 0700 whatever the umask.
const char* make_private_folder(const char* prefix) noexcept
{
    const char* base = variable("TMPDIR");
    if (base == nullptr)
        base = "/tmp";
    const std::size_t n = std::strlen(base) + std::strlen(prefix) + sizeof "/.XXXXXX";
    auto* name = static_cast<char*>(std::malloc(n));
    if (name == nullptr)
        return nullptr;
    std::snprintf(name, n, "%s/%s.XXXXXX", base, prefix);
    if (::mkdtemp(name) == nullptr) {
        std::free(name);
        return nullptr;
    }
    return name;
}

// Only files are left in such a folder: a text, and what an editor writes
// beside it (a backup, a swap file).
bool remove_folder(const char* name) noexcept
{
    const int dir_fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = dir_fd < 0 ? nullptr : ::fdopendir(dir_fd);
    if (dir == nullptr) {
        if (dir_fd >= 0)
            ::close(dir_fd);
        return false;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::closedir(dir);
    return ::rmdir(name) == 0;
}

const char* base_name(const char* name) noexcept
{
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

char separator() noexcept
{
    return '/';
}

const char* editor() noexcept
{
    if (const char* visual = variable("VISUAL"))
        return visual;
    if (const char* chosen = variable("EDITOR"))
        return chosen;
    return "vi";
}

// As git runs an editor: the shell reads the command, and "$@" hands the
// argument on as one word whatever it holds.  While the command runs, the
// keys that interrupt or quit are its own, as with system().
int run_command(const char* command, const char* argument) noexcept
{
    const std::size_t n = std::strlen(command) + sizeof " \"$@\"";
    auto* script = static_cast<char*>(std::malloc(n));
    if (script == nullptr)
        return -1;
    std::snprintf(script, n, "%s \"$@\"", command);
    struct sigaction ignore = {}, old_int = {}, old_quit = {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
        ::execl("/bin/sh", "sh", "-c", script, command, argument, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    pid_t done = -1;
    if (pid > 0) {
        do
            done = ::waitpid(pid, &status, 0);
        while (done < 0 && errno == EINTR);
    }
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    std::free(script);
    if (done < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The command line is bytes already, passed on as the user typed them.
void utf8_arguments(int&, char**&) noexcept {}

void exit(int status) noexcept
{
    std::exit(status);
}

} // namespace host
