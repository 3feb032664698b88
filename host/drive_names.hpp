// Names on the hosts with drive letters, Windows and DOS: a folder is
// ended by a backslash, a slash, or the colon after a drive.
#pragma once

namespace host::drive_names {

inline const char* base_name(const char* name) noexcept
{
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    }
    return base;
}

} // namespace host::drive_names
