// Names on the hosts of drive letters (Windows, DOS): a folder is ended by
// a backslash, a slash, or the colon after a drive.
#pragma once

namespace host {

inline const char* base_after_drive(const char* name) noexcept
{
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    }
    return base;
}

} // namespace host
