// The file services that editing a record needs beyond those of every
// program: opening the record and the edited text as they must be opened,
// holding the record while it is put in place, and putting a new file in
// the place of the old one, in one step or by writing into it.
#pragma once

#include "host/files.hpp"

namespace host {

// Opens an existing file for reading without waiting for anything: a FIFO
// opens at once, and is_disk_file() then tells it apart.
file open_record(const char* name) noexcept;

// Opens the file named itself, as open_record() does, but never through a
// symbolic link in the name's last part: a link put there is not opened.
file open_record_itself(const char* name) noexcept;

// What tells the file f has open from every other for as long as it
// lives (its device and inode, its volume and file index), as a word of
// hexadecimal digits and a blank, and how many names it has.  False where
// the host keeps no such thing (DOS).
struct identity {
    char mark[36] {};
    unsigned long names = 0;
};
bool identify(const file& f, identity& id) noexcept;

// True when name is itself a symbolic link (on Windows any reparse point
// in its place); false where the host has none.
bool is_link(const char* name) noexcept;

// The name in full of the file that name reaches and f has open: from the
// root of its disk, every link followed, spelled as the disk keeps it; on
// the heap, for the caller to free, or nullptr.
const char* full_name(const file& f, const char* name) noexcept;

// Opens a text that an editor left, for reading: only a file on a disk,
// found under its own name and not through a link put in its place, and
// without waiting for anything; closed for anything else.
file open_text(const char* name) noexcept;

// Opens an existing file for reading and writing, at its start, without
// waiting, and never through a symbolic link in the name's last part.
file open_update(const char* name) noexcept;

// The hold of a record, which two runs that put a record in place at
// once take in turns, so that the later finds what the earlier wrote.
// The caller opens the file the name reaches with open_to_hold() (closed
// where it leads to no file on a disk: gone, or a FIFO, a device or a
// folder in its place; on Windows, the moment in which another run's
// replace leaves the name without a file is waited out), and waits for
// its hold with hold_open(), which holds it until the handle is closed:
// held; not offered by the file system or the host (DOS without SHARE and
// off a network drive), where nothing is held; failed, when the host
// would not hold it or a stop was noted while waiting.  A run that held
// the file may have put another in its place meanwhile: the caller looks
// whether the name still leads to the file held, and else holds anew.
enum class holding { held, not_offered, failed, no_file };
file open_to_hold(const char* name) noexcept;
holding hold_open(const file& f) noexcept;

// True when this user may write the existing file name, asked without
// opening it for writing where the host can (so that no program that
// watches the file for writes is woken).
bool may_write(const char* name) noexcept;

// Why the existing file name cannot be opened for writing, where the host
// can tell, in words to follow "Record file NAME": its read-only
// attribute (Windows, DOS), its mode or a file system mounted read-only
// (POSIX), with the way on; where that names the file again, the words
// before the name, and in after the words after it (nullptr where it does
// not).  nullptr where the host cannot tell.
const char* why_unwritable(const char* name, const char*& after) noexcept;

// True when name is a folder, which a record cannot be.
bool is_folder(const char* name) noexcept;

// True for a file on a disk, which may be replaced by another; false for
// devices, pipes, terminals and folders.
bool is_disk_file(const file& f) noexcept;

// Readies fresh, a new file of this user's, to take the place of the file
// record has open (named name) by replace(): gives it what record has
// beyond its bytes (owner, group, permission bits, extended attributes and
// access lists) where this user may.  False when fresh would differ from
// record in any of these all the same, or when record has other names
// (hard links) that a replaced file would leave behind, or when the host
// could not replace it now: then record is to be written in place.
bool ready_to_replace(const file& record, const file& fresh, const char* name) noexcept;

// Writes what the host still holds of f to the disk itself, so that a
// file renamed afterwards is whole even after a crash.
bool flush_to_disk(const file& f) noexcept;

// Readies the file f has open to be written over from its start with the
// bytes of model: moves to its start and has the disk keep room for them,
// its size and its bytes as they were, so that the writing cannot fail
// for want of space.  Where the host cannot keep room, the writing finds
// out.
enum class write_over { ready, no_room, failed };
write_over ready_to_write_over(const file& f, const file& model) noexcept;

// Cuts the file f has open where its position stands.
bool cut_here(const file& f) noexcept;

// Puts the file named from in place of the one named to, in one step:
// another program sees either the old file or the new one, never a part.
// aside is a free name beside them, where a host that moves the old file
// out of the way first may put it.  What is left: the new file in place
// (and nothing under aside, unless another program holds the old file
// there); nothing changed, the old file whole under its name and the new
// one under its own; or, where a second step failed and the old file could
// not be given its name back, the old file under aside and the new one
// under its own name.  A host that gives the new file the old one's
// attributes itself (DOS) also tells of the steps after the new file took
// the old one's name: the new file in place, but the old one still under
// aside (old_left) or the attributes not given (bare); and nothing changed
// but that the old file lost its attributes (unchanged_bare).
enum class replaced { done, unchanged, aside, old_left, bare, unchanged_bare };
replaced replace(const char* from, const char* to, const char* aside) noexcept;

// Removes a file.
bool remove(const char* name) noexcept;

// The name of the file itself that name reaches through any symbolic
// links, on the heap for the caller to free; name itself where the host
// keeps no such links apart, or cannot tell.
const char* final_name(const char* name) noexcept;

// What the host last reported of a disk, since the last call, in words
// for a message ("drive B: is write-protected"), or nullptr: only DOS
// reports so, its critical errors, which fail the call that met them.
const char* disk_trouble() noexcept;

} // namespace host
