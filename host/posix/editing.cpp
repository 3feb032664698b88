// The editing services over POSIX.
#include "host/folders.hpp"
#include "host/processes.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "host/terminal.hpp"
#include "host/posix/extended_attributes.hpp"
#include "host/posix/descriptors.hpp"
#include "host/posix/lock_file.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace host {

int (*posix::lock_file)(int, int) noexcept = [](int descriptor, int how) noexcept { return ::flock(descriptor, how); };

namespace {

using posix::fd;

// The stops caught, and what each was before, for the editor to start with.
constexpr int stops[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
struct sigaction before[4];
mode_t umask_before = 0;
// What the file size signal was, before the file layer set it aside: the
// editor gets it back.
struct sigaction file_size_before;

volatile std::sig_atomic_t noted = 0;

void note(int sig) noexcept
{
    noted = sig;
}

// A stop ignored when fmedit started (as nohup ignores a hangup) stays
// ignored; the others are noted.
void set_stop(int index, void (*handler)(int)) noexcept
{
    if (before[index].sa_handler == SIG_IGN)
        return;
    struct sigaction sa = {};
    sa.sa_handler = handler;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(stops[index], &sa, nullptr);
}

// Opens with O_NONBLOCK, so that a FIFO without a writer does not hold the
// open; a regular file reads and writes as ever, whatever the flag.
file open_now(const char* name, int how) noexcept
{
    struct stat st;
    file f = posix::open_existing(name, how | O_NONBLOCK, st);
    if (f.is_open() && S_ISREG(st.st_mode))
        ::fcntl(static_cast<int>(f.get()), F_SETFL, ::fcntl(static_cast<int>(f.get()), F_GETFL) & ~O_NONBLOCK);
    return f;
}

// Removes what the open folder at holds, folders in it too, each opened
// from the one it is in and never through a link; a folder that its
// maker closed to writing or reading is opened up first, as its owner
// may.  depth bounds the folders open at once.
void empty_folder(int at, int depth) noexcept
{
    ::fchmod(at, 0700);
    const int listing = ::dup(at);
    DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (d == nullptr) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0 || ::unlinkat(at, n, 0) == 0 || depth == 0)
            continue;
        int inner = ::openat(at, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0 && errno == EACCES && ::fchmodat(at, n, 0700, 0) == 0)
            inner = ::openat(at, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0)
            continue;
        empty_folder(inner, depth - 1);
        ::close(inner);
        ::unlinkat(at, n, AT_REMOVEDIR);
    }
    ::closedir(d);
}

} // namespace

// A child's end must be waited for: a SIGCHLD that the parent left ignored
// would have the system reap the editor before its status is known.
void catch_stops() noexcept
{
    ::sigaction(SIGXFSZ, nullptr, &file_size_before);
    ::signal(SIGCHLD, SIG_DFL);
    for (int i = 0; i < 4; ++i)
        ::sigaction(stops[i], nullptr, &before[i]);
    for (int i = 0; i < 4; ++i)
        set_stop(i, note);
    umask_before = ::umask(077);
}

bool stopped() noexcept
{
    return noted != 0;
}

file open_record(const char* name) noexcept
{
    return open_now(name, O_RDONLY);
}

file open_text(const char* name) noexcept
{
    file f = open_now(name, O_RDONLY | O_NOFOLLOW);
    return is_disk_file(f) ? std::move(f) : file();
}

file open_update(const char* name) noexcept
{
    file f = open_now(name, O_RDWR);
    return is_disk_file(f) ? std::move(f) : file();
}

// An exclusive lock of the whole file, which every run of fmedit asks for
// and nothing else minds.  A run that held the file may have put another
// in its place under the name meanwhile: then that one is held.  A file
// system that offers no such locks says so (EOPNOTSUPP); any other error
// (ENOLCK, where the lock manager of a network file system is gone) fails.
file hold(const char* name, holding& how) noexcept
{
    for (;;) {
        file f = open_now(name, O_RDONLY);
        if (!is_disk_file(f)) {
            how = holding::no_file;
            return file();
        }
        int locked = 0;
        while ((locked = posix::lock_file(fd(f), LOCK_EX)) != 0 && errno == EINTR && !stopped())
            ;
        if (locked != 0 && (errno == EOPNOTSUPP || errno == ENOTSUP) && !stopped()) {
            how = holding::not_offered;
            return f;
        }
        if (locked != 0) {
            how = holding::failed;
            return file();
        }
        if (same_file(f, name)) {
            how = holding::held;
            return f;
        }
    }
}

bool is_folder(const char* name) noexcept
{
    struct stat st;
    return ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_disk_file(const file& f) noexcept
{
    struct stat st;
    return f.is_open() && ::fstat(fd(f), &st) == 0 && S_ISREG(st.st_mode);
}

// The owner and group go first: a change of owner takes away the
// set-user-ID and set-group-ID bits, which are then given back only to a
// file of the record's own owner.  The new file is looked at again
// afterwards, for what the host quietly did not do.
bool ready_to_replace(const file& record, const file& fresh, const char*) noexcept
{
    struct stat r, f;
    if (::fstat(fd(record), &r) != 0 || ::fstat(fd(fresh), &f) != 0 || !S_ISREG(r.st_mode) || r.st_nlink != 1)
        return false;
    if ((r.st_uid != f.st_uid || r.st_gid != f.st_gid) && ::fchown(fd(fresh), r.st_uid, r.st_gid) != 0)
        return false;
    if (::fchmod(fd(fresh), r.st_mode & 07777) != 0 || !posix::same_attributes(fd(record), fd(fresh)))
        return false;
    return ::fstat(fd(fresh), &f) == 0 && f.st_uid == r.st_uid && f.st_gid == r.st_gid &&
           (f.st_mode & 07777) == (r.st_mode & 07777) && f.st_dev == r.st_dev;
}

bool flush_to_disk(const file& f) noexcept
{
    return ::fsync(fd(f)) == 0;
}

// Linux allocates the room without changing the size; a file system that
// cannot (or another POSIX system) leaves it to the writing.
write_over ready_to_write_over(const file& f, const file& model) noexcept
{
    if (::lseek(fd(f), 0, SEEK_SET) != 0)
        return write_over::failed;
#ifdef FALLOC_FL_KEEP_SIZE
    struct stat st;
    if (::fstat(fd(model), &st) != 0 || st.st_size == 0)
        return write_over::ready;
    int done = 0;
    while ((done = ::fallocate(fd(f), FALLOC_FL_KEEP_SIZE, 0, st.st_size)) != 0 && errno == EINTR)
        ;
    const bool no_room = done != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG);
    return no_room ? write_over::no_room : write_over::ready;
#else
    (void)model;
    return write_over::ready;
#endif
}

bool cut_here(const file& f) noexcept
{
    const off_t at = ::lseek(fd(f), 0, SEEK_CUR);
    return at != -1 && ::ftruncate(fd(f), at) == 0;
}

// A rename is one step: it is done or nothing changed.
replaced replace(const char* from, const char* to, const char*) noexcept
{
    return std::rename(from, to) == 0 ? replaced::done : replaced::unchanged;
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

// TMPDIR names the folder for temporary files where it is set.
const char* temporary_folder() noexcept
{
    const char* base = variable("TMPDIR");
    return base != nullptr ? base : "/tmp";
}

const char* disk_trouble() noexcept
{
    return nullptr;
}

// mkdtemp gives the folder the bits 0700 less the umask, so they are set
// again.
const char* make_private_folder(const char* prefix, file& held) noexcept
{
    const char* base = temporary_folder();
    const std::size_t n = std::strlen(base) + std::strlen(prefix) + sizeof "/.XXXXXX";
    auto* name = static_cast<char*>(std::malloc(n));
    if (name == nullptr)
        return nullptr;
    std::snprintf(name, n, "%s/%s.XXXXXX", base, prefix);
    if (::mkdtemp(name) == nullptr) {
        std::free(name);
        return nullptr;
    }
    if (::chmod(name, 0700) == 0)
        held = file(::open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!held.is_open()) {
        ::rmdir(name);
        std::free(name);
        return nullptr;
    }
    return name;
}

const char* take_private_folder(const char* name, const char* prefix, file& held) noexcept
{
    const char* base = base_name(name);
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(base, prefix, n) != 0 || base[n] != '.')
        return nullptr;
    file folder(::open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!folder.is_open() || ::fstat(static_cast<int>(folder.get()), &st) != 0 || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return nullptr;
    held = std::move(folder);
    return name;
}

bool folder_in_place(const file& held, const char* name) noexcept
{
    struct stat folder, named;
    return held.is_open() && ::fstat(static_cast<int>(held.get()), &folder) == 0 && ::lstat(name, &named) == 0 &&
           S_ISDIR(named.st_mode) && folder.st_dev == named.st_dev && folder.st_ino == named.st_ino;
}

// What an editor leaves beside the text (a backup, a swap file, a folder
// of its own, one it closed to writing) goes too; a symbolic link is
// removed, never followed: the folder is emptied through its handle,
// whatever its name has been made to lead to meanwhile.  The folder itself
// goes only while its name still leads to it.
bool remove_folder(file& held, const char* name) noexcept
{
    if (!held.is_open())
        return false;
    empty_folder(static_cast<int>(held.get()), 32);
    const bool in_place = folder_in_place(held, name);
    close(held);
    return in_place && ::rmdir(name) == 0;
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

const char* variable(const char* name) noexcept
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool eight_three() noexcept
{
    return false;
}

// Editors here read a Ctrl-Z as any other byte.
bool editors_stop_at_ctrl_z() noexcept
{
    return false;
}

bool editors_take_several() noexcept
{
    return true;
}

const char* plain_editor() noexcept
{
    return "vi";
}

namespace {

// A command of words and blanks alone, such as "emacs -nw", means the same
// to the shell as its words: it is started without one, so that no shell
// stands between the editor and the keys it takes (a line editor goes on
// after Ctrl-C; the shell would die of it).  The words are split in place
// of the blanks; at most eight are taken so.
constexpr const char shell_syntax[] = "|&;<>()$`\\\"'*?[]#~=%{}!\n";
constexpr int most_words = 8;

bool plain_words(const char* command, char* copy, char** words) noexcept
{
    if (command[std::strcspn(command, shell_syntax)] != '\0')
        return false;
    std::strcpy(copy, command);
    int n = 0;
    for (char* word = std::strtok(copy, " \t"); word != nullptr; word = std::strtok(nullptr, " \t")) {
        if (n == most_words)
            return false;
        words[n++] = word;
    }
    words[n] = nullptr;
    return n > 0;
}

} // namespace

// As git runs an editor: a command of plain words is started itself, found
// on the PATH; any other, and one whose first word is no program on the
// PATH (a word of the shell's own, such as exec), is read by the shell,
// and "$@" hands the arguments on, each as one word whatever it holds.
// Both word lists are made before the fork.  The editor starts with the
// umask and the signal actions that fmedit was given.
int run_command(const char* command, const char* const* arguments, std::size_t count) noexcept
{
    const std::size_t n = std::strlen(command) + sizeof " \"$@\"";
    auto* script = static_cast<char*>(std::malloc(n));
    auto* copy = static_cast<char*>(std::malloc(n));
    auto* words = static_cast<char**>(std::malloc((most_words + count + 1) * sizeof(char*)));
    auto* shell = static_cast<char**>(std::malloc((count + 5) * sizeof(char*)));
    if (script == nullptr || copy == nullptr || words == nullptr || shell == nullptr) {
        std::free(script);
        std::free(copy);
        std::free(words);
        std::free(shell);
        return -1;
    }
    std::snprintf(script, n, "%s \"$@\"", command);
    const bool plain = plain_words(command, copy, words);
    int k = 0;
    while (plain && words[k] != nullptr)
        ++k;
    const char* lead[] = {"sh", "-c", script, command};
    for (std::size_t i = 0; i < 4; ++i)
        shell[i] = const_cast<char*>(lead[i]);
    for (std::size_t i = 0; i < count; ++i) {
        words[k + static_cast<int>(i)] = const_cast<char*>(arguments[i]);
        shell[4 + i] = const_cast<char*>(arguments[i]);
    }
    words[k + static_cast<int>(count)] = nullptr;
    shell[4 + count] = nullptr;
    set_stop(2, SIG_IGN);
    set_stop(3, SIG_IGN);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int i = 0; i < 4; ++i)
            ::sigaction(stops[i], &before[i], nullptr);
        ::sigaction(SIGXFSZ, &file_size_before, nullptr);
        ::umask(umask_before);
        if (plain) {
            ::execvp(words[0], words);
            if (errno != ENOENT)
                ::_exit(127);
        }
        ::execv("/bin/sh", shell);
        ::_exit(127);
    }
    int status = 0;
    pid_t done = -1;
    if (pid > 0) {
        do
            done = ::waitpid(pid, &status, 0);
        while (done < 0 && errno == EINTR);
    }
    set_stop(2, note);
    set_stop(3, note);
    std::free(script);
    std::free(copy);
    std::free(words);
    std::free(shell);
    if (done < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool can_ask() noexcept
{
    return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

void forget_typed_ahead() noexcept
{
    ::tcflush(STDIN_FILENO, TCIFLUSH);
}

bool read_answer(char& c) noexcept
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR && noted == 0)
            continue;
        return got == 1 && noted == 0;
    }
}

} // namespace host
