// Files for the fuzz targets: one private folder a process, plain POSIX
// calls, so that nothing here shares code with what is being checked.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fuzz_files {

inline char made_folder[] = "/tmp/fmfuzz-XXXXXX";

// Removes the folder and the few files the targets make in it.
inline void remove_folder()
{
    for (const char* name : {"/in", "/out", "/src", "/dst"})
        ::unlink((std::string(made_folder) + name).c_str());
    ::rmdir(made_folder);
}

inline const std::string& folder()
{
    static const std::string path = [] {
        if (::mkdtemp(made_folder) == nullptr)
            std::abort();
        std::atexit(remove_folder);
        return std::string(made_folder);
    }();
    return path;
}

inline void write_all(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

inline std::string read_all(const std::string& name)
{
    int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0)
        std::abort();
    std::string bytes;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0)
            std::abort();
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Stops the fuzzer with a message it shows beside the input that did it.
[[noreturn]] inline void mismatch(const char* what)
{
    ::write(2, what, __builtin_strlen(what));
    ::write(2, "\n", 1);
    std::abort();
}

} // namespace fuzz_files
