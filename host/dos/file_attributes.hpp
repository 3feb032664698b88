// A file's attributes on DOS (read-only, hidden, system, archive), which
// the editing services read, clear and give back.
#pragma once

namespace host::dos_files {

// The attributes of the file or folder name, in attr; false when DOS
// finds none of that name.
bool attributes(const char* name, unsigned& attr) noexcept;

// Gives name the attributes attr, of those a file may be given.
bool set_attributes(const char* name, unsigned attr) noexcept;

// True for a file (not a folder) of that name.
bool exists(const char* name) noexcept;

} // namespace host::dos_files
