// The record and the edited text over POSIX: opened without waiting,
// held, and replaced or written in place.
#include "host/records.hpp"
#include "host/posix/descriptors.hpp"
#include "host/posix/extended_attributes.hpp"
#include "host/posix/lock_file.hpp"
#include "host/stops.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host {

namespace {

using posix::fd;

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

} // namespace

int (*posix::lock_file)(int, int) noexcept = [](int descriptor, int how) noexcept { return ::flock(descriptor, how); };

file open_record(const char* name) noexcept
{
    return open_now(name, O_RDONLY);
}

file open_record_itself(const char* name) noexcept
{
    return open_now(name, O_RDONLY | O_NOFOLLOW);
}

bool identify(const file& f, identity& id) noexcept
{
    struct stat st;
    if (!f.is_open() || ::fstat(fd(f), &st) != 0)
        return false;
    std::snprintf(id.mark, sizeof id.mark, "%llx %llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    id.names = static_cast<unsigned long>(st.st_nlink);
    return true;
}

bool is_link(const char* name) noexcept
{
    struct stat st;
    return ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
}

const char* full_name(const file&, const char* name) noexcept
{
    return ::realpath(name, nullptr);
}

file open_text(const char* name) noexcept
{
    file f = open_now(name, O_RDONLY | O_NOFOLLOW);
    return is_disk_file(f) ? std::move(f) : file();
}

file open_update(const char* name) noexcept
{
    file f = open_now(name, O_RDWR | O_NOFOLLOW);
    return is_disk_file(f) ? std::move(f) : file();
}

file open_to_hold(const char* name) noexcept
{
    file f = open_now(name, O_RDONLY);
    return is_disk_file(f) ? std::move(f) : file();
}

// An exclusive lock of the whole file, which every run of fmedit asks for
// and nothing else minds, waited for until a stop is noted.  A file system
// that offers no such locks says so (EOPNOTSUPP); any other error (ENOLCK,
// where the lock manager of a network file system is gone) fails.
holding hold_open(const file& f) noexcept
{
    int locked = 0;
    while ((locked = posix::lock_file(fd(f), LOCK_EX)) != 0 && errno == EINTR && !stopped())
        ;
    if (locked == 0)
        return holding::held;
    return (errno == EOPNOTSUPP || errno == ENOTSUP) && !stopped() ? holding::not_offered : holding::failed;
}

// The kernel asks for the effective user, as an open would.
bool may_write(const char* name) noexcept
{
    return ::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
}

const char* why_unwritable(const char* name, const char*& after) noexcept
{
    after = nullptr;
    if (may_write(name))
        return nullptr;
    if (errno == EROFS)
        return " is on a file system mounted read-only";
    if (errno != EACCES && errno != EPERM)
        return nullptr;
    after = " lets its owner write it)";
    return name[0] == '-' ? " may not be written by this user: its mode forbids it (chmod u+w -- "
                          : " may not be written by this user: its mode forbids it (chmod u+w ";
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

// A rename is one step: it is done or nothing changed.  The folder that
// holds the new name is then written to the disk itself, as the new file
// was before it, so that the new record survives a crash under its name;
// where the folder cannot be opened or written out, the rename is done
// all the same, as well as the file system can keep it.
replaced replace(const char* from, const char* to, const char*) noexcept
{
    if (std::rename(from, to) != 0)
        return replaced::unchanged;
    const char* slash = std::strrchr(to, '/');
    const std::size_t n = slash == nullptr ? 1 : slash == to ? 1 : static_cast<std::size_t>(slash - to);
    auto* folder = static_cast<char*>(std::malloc(n + 1));
    if (folder != nullptr) {
        std::memcpy(folder, slash == nullptr ? "." : to, n);
        folder[n] = '\0';
        file held(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (held.is_open())
            ::fsync(fd(held));
        std::free(folder);
    }
    return replaced::done;
}

bool remove(const char* name) noexcept
{
    return ::unlink(name) == 0;
}

// What the disk said of the last write that stopped short: the words of
// the errors a user can do something about.
const char* disk_trouble() noexcept
{
    const int error = posix::write_error;
    posix::write_error = 0;
    return error == ENOSPC ? "the disk is full"
           : error == EDQUOT ? "the disk quota is used up"
           : error == EROFS  ? "the file system is mounted read-only"
           : error == EFBIG  ? "the file is larger than this user may write"
                             : nullptr;
}

const char* final_name(const char* name) noexcept
{
    const char* real = ::realpath(name, nullptr);
    return real != nullptr ? real : name;
}

} // namespace host
