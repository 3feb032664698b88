// Opening an existing file by its name, as the file services and the
// editing services of this host both do: the handle is known to the file
// services' table, for the tests of identity and the NUL device.
#pragma once

#include "host/files.hpp"

namespace host::dos_files {

// Opens name with the access code of DOS's open call (0 read, 1 write, 2
// both); a closed file when DOS refuses, or when the table has no room.
file open_existing(const char* name, unsigned access) noexcept;

} // namespace host::dos_files
