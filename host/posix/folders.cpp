// The folder of the edited text over POSIX: made private, held open, and
// emptied through its handle.
#include "host/folders.hpp"
#include "host/environment.hpp"
#include "host/posix/stop_state.hpp"
#include "host/shared/drawn_names.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host {

namespace {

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

mode_t posix::umask_before = 0;

void keep_made_files_private() noexcept
{
    posix::umask_before = ::umask(077);
}

// TMPDIR names the folder for temporary files where it is set.
const char* temporary_folder() noexcept
{
    const char* base = variable("TMPDIR");
    return base != nullptr ? base : "/tmp";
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
    if (!drawn_for(base_name(name), prefix, false))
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

// A lock of the whole file that the kernel lets go when the process ends,
// however it ends, and that tells another run whose it is; the file holds
// the process number too, for a host that cannot tell.  The file is opened
// through the folder's handle, never through a link.
file hold_edit(const file& folder, const char* name, taking& how, unsigned long& holder) noexcept
{
    how = taking::failed;
    holder = 0;
    file f(::openat(static_cast<int>(folder.get()), base_name(name), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat st;
    if (!f.is_open() || ::fstat(static_cast<int>(f.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return file();
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int locked = 0;
    while ((locked = ::fcntl(static_cast<int>(f.get()), F_SETLK, &lock)) != 0 && errno == EINTR)
        ;
    if (locked != 0 && (errno == EAGAIN || errno == EACCES)) {
        struct flock other {};
        other.l_type = F_WRLCK;
        other.l_whence = SEEK_SET;
        if (::fcntl(static_cast<int>(f.get()), F_GETLK, &other) == 0 && other.l_type != F_UNLCK)
            holder = static_cast<unsigned long>(other.l_pid);
        how = taking::by_another;
        return file();
    }
    if (locked != 0 && (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP)) {
        how = taking::not_offered;
        return file();
    }
    if (locked != 0)
        return file();
    char number[24];
    const int n = std::snprintf(number, sizeof number, "%ld\n", static_cast<long>(::getpid()));
    if (::ftruncate(static_cast<int>(f.get()), 0) != 0 || write(f, number, static_cast<std::size_t>(n)) != n)
        return file();
    how = taking::held;
    return f;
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

bool eight_three() noexcept
{
    return false;
}

} // namespace host
