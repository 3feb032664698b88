// Extended attributes over Linux's calls for them.
#include "host/posix/extended_attributes.hpp"

#ifdef __linux__
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <sys/xattr.h>
#endif

namespace host::posix {

#ifdef __linux__
namespace {

// The names of a file's extended attributes, NUL after each; n is their
// length.  nullptr with n 0 when it has none.
char* attribute_names(int h, ssize_t& n) noexcept
{
    for (;;) {
        n = ::flistxattr(h, nullptr, 0);
        if (n <= 0) {
            n = n < 0 && errno != ENOTSUP ? -1 : 0;
            return nullptr;
        }
        auto* names = static_cast<char*>(std::malloc(static_cast<std::size_t>(n)));
        if (names == nullptr) {
            n = -1;
            return nullptr;
        }
        const ssize_t got = ::flistxattr(h, names, static_cast<std::size_t>(n));
        if (got >= 0) {
            n = got;
            return names;
        }
        std::free(names);
        if (errno != ERANGE) {
            n = -1;
            return nullptr;
        }
    }
}

// An attribute's value on the heap, its length in n; nullptr when it
// cannot be read (or has none, n then 0).
char* attribute(int h, const char* name, ssize_t& n) noexcept
{
    n = ::fgetxattr(h, name, nullptr, 0);
    if (n <= 0)
        return nullptr;
    auto* value = static_cast<char*>(std::malloc(static_cast<std::size_t>(n)));
    if (value != nullptr)
        n = ::fgetxattr(h, name, value, static_cast<std::size_t>(n));
    if (value == nullptr || n < 0) {
        std::free(value);
        n = -1;
        return nullptr;
    }
    return value;
}

} // namespace

bool same_attributes(int from, int to) noexcept
{
    ssize_t nf = 0, nt = 0;
    char* theirs = attribute_names(from, nf);
    bool same = nf >= 0;
    for (ssize_t i = 0; same && i < nf; i += static_cast<ssize_t>(std::strlen(theirs + i)) + 1) {
        ssize_t n = 0;
        char* value = attribute(from, theirs + i, n);
        same = n >= 0 && ::fsetxattr(to, theirs + i, value, static_cast<std::size_t>(n), 0) == 0;
        std::free(value);
    }
    char* ours = same ? attribute_names(to, nt) : nullptr;
    same = same && nt >= 0;
    for (ssize_t i = 0; same && i < nt; i += static_cast<ssize_t>(std::strlen(ours + i)) + 1) {
        ssize_t a = 0, b = 0;
        char* x = attribute(from, ours + i, a);
        char* y = attribute(to, ours + i, b);
        same = a >= 0 && a == b && (a == 0 || std::memcmp(x, y, static_cast<std::size_t>(a)) == 0);
        std::free(x);
        std::free(y);
    }
    std::free(theirs);
    std::free(ours);
    return same;
}
#else
bool same_attributes(int, int) noexcept
{
    return true;
}
#endif

} // namespace host::posix
