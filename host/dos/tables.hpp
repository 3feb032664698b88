// What DOS's own tables tell of the files a program has open: the one
// part of the DOS host that reads kernel memory.
#pragma once

namespace host::dos_tables {

// True when two handles of this program reach one disk file, as the
// system file table's entries behind them tell; false where the kernel
// keeps no such table.
bool one_file(int a, int b) noexcept;

} // namespace host::dos_tables
