// A shell script as an editor for fmedit's tests on POSIX.
#pragma once

#include "support.hpp"

#include <string>
#include <sys/stat.h>

namespace testing_support {

// A shell script as an editor: its text is run with the text's name as $1.
inline std::string script(const temp_dir& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir / name;
    write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

} // namespace testing_support
