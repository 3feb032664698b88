// A file's extended attributes, access lists among them, given from one
// open file to another.
#pragma once

namespace host::posix {

// Gives to the extended attributes (access lists among them) that from
// has, and true when to then has exactly those: none it lacks, none more
// (a folder's default access list gives a new file one), each value equal.
// Where the host has no extended attributes that can be read, a file is
// taken to have none.
bool same_attributes(int from, int to) noexcept;

} // namespace host::posix
