// flock(2), called through a pointer that a test may point at a stand-in:
// a lock manager that is gone, or a file system without locks, cannot be
// brought about on demand.
#pragma once

namespace host::posix {

extern int (*lock_file)(int descriptor, int how) noexcept;

} // namespace host::posix
