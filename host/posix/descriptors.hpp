// What the file services and the editing services of this host both do
// with a file: open an existing one by its name, and reach its descriptor.
#pragma once

#include "host/files.hpp"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::posix {

// What the file-size signal did before the program's start set it
// aside: the editor gets it back.
inline struct sigaction file_size_before;

// The error of the last write that stopped short, until disk_trouble()
// tells of it.
inline int write_error = 0;

inline int fd(const file& f) noexcept
{
    return static_cast<int>(f.get());
}

// Opens name with the flags how, never as the controlling terminal and
// never into a program started later; a folder is refused.  st tells what
// was opened.
inline file open_existing(const char* name, int how, struct stat& st) noexcept
{
    const int h = ::open(name, how | O_CLOEXEC | O_NOCTTY);
    if (h < 0)
        return file();
    file f(h);
    if (::fstat(h, &st) != 0 || S_ISDIR(st.st_mode))
        return file();
    return f;
}

} // namespace host::posix
