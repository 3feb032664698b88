// The folder that the text of a record is edited in, and the names in it.
#pragma once

#include "host/files.hpp"

namespace host {

// From here on every file and folder the run makes is its user's alone,
// whatever the umask (on POSIX); the editor still starts with the umask
// the user gave.
void keep_made_files_private() noexcept;

// The host's folder for temporary files: TMPDIR, else /tmp; on Windows
// TMP, TEMP or the profile's; on DOS TEMP, else TMP, else the current
// folder.  Held until the process ends.
const char* temporary_folder() noexcept;

// Makes a new folder in the host's folder for temporary files, under a
// name that starts with prefix and that no other folder has: on POSIX one
// that only this user may enter, whatever the umask; on Windows one with
// the access list of the folder it is made in (the user's own, for the
// profile's folder for temporary files); on DOS, which has one user, an
// ordinary one.  Its name, held until the process ends, or nullptr.  held
// is the folder itself, open where the host can hold a folder (not DOS),
// for the calls below: each folder a run makes is held on its own.
const char* make_private_folder(const char* prefix, file& held) noexcept;

// Takes the folder name, one that make_private_folder(prefix) made in an
// earlier run, as this run's own, as if this run had made it: name, or
// nullptr when it is none (no folder, not named as that call names its
// folders, or on POSIX one that others than this user may enter); held as
// make_private_folder() holds its own.
const char* take_private_folder(const char* name, const char* prefix, file& held) noexcept;

// True while name still leads to the folder held, one that
// make_private_folder made: not moved, not replaced by another or by a
// link.  Always true on DOS, which runs one program at a time.
bool folder_in_place(const file& held, const char* name) noexcept;

// Removes the folder held, one that make_private_folder made, named name,
// with everything in it, folders too; links in it are removed, never
// followed.  What it holds is removed even when the name leads elsewhere
// by now; the folder itself only where it still has its name.  The folder
// is let go either way.  False when anything is left.
bool remove_folder(file& held, const char* name) noexcept;

// Holds the edit in the folder held, one that make_private_folder() made,
// against every other run, until the handle returned is closed (by the end
// of the process at the latest, however it ends): name is a file in that
// folder, made if need be, that tells which run holds it.  What came of it
// is in how: held; by_another, closed, with that run's process number in
// holder (0 where it cannot be told); not_offered where the host runs one
// program at a time (DOS); failed, closed, when it cannot be held.  The
// handle is to be closed before the folder is removed.
enum class taking { held, by_another, not_offered, failed };
file hold_edit(const file& folder, const char* name, taking& how, unsigned long& holder) noexcept;

// The part of a name after its last folder separator.
const char* base_name(const char* name) noexcept;

// The separator the host puts between a folder and a name in it.
char separator() noexcept;

// True where a name is eight letters and an extension of three (DOS).
bool eight_three() noexcept;

} // namespace host
