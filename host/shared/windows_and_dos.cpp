// What Windows and DOS answer alike, the hosts of drive letters: a folder
// is ended by a backslash, a slash, or the colon after a drive, and a name
// leads to its file without links to follow.
#include "host/folders.hpp"
#include "host/records.hpp"

namespace host {

const char* base_name(const char* name) noexcept
{
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    }
    return base;
}

char separator() noexcept
{
    return '\\';
}

const char* final_name(const char* name) noexcept
{
    return name;
}

} // namespace host
