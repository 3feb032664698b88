// The host's services for editing a record: what fmedit needs beyond the
// file and console services of every program.  Each host that can start an
// editor implements them in a file of its own beside this header.
#pragma once

#include "host/host.hpp"

#include <cstdint>

namespace host {

// From here on a hangup, a request to terminate, an interrupt or a quit
// (on Windows Ctrl-C, Ctrl-Break and the closing of the console) ends
// nothing by itself: it is noted, for stopped() to tell, so that the run
// can leave everything whole first.  Files made from here on are the
// user's alone, whatever the umask.
void catch_stops() noexcept;

// True once such a stop was noted.
bool stopped() noexcept;

// Opens an existing file for reading without waiting for anything: a FIFO
// opens at once, and is_disk_file() then tells it apart.
file open_record(const char* name) noexcept;

// Opens a text that an editor left, for reading: only a file on a disk,
// found under its own name and not through a link put in its place, and
// without waiting for anything; closed for anything else.
file open_text(const char* name) noexcept;

// Opens an existing file for reading and writing, at its start, without
// waiting.
file open_update(const char* name) noexcept;

// Opens the file that name reaches and waits until no other run holds it,
// then holds it until the handle is closed: two runs that put a record in
// place at once take turns, and the later finds what the earlier wrote.
// The handle is of the file that the name reaches once it is held.  Closed
// when the file cannot be opened, when a stop was noted while waiting, and
// where the host holds nothing (Windows and DOS).
file hold(const char* name) noexcept;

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
// there); nothing changed, the old file whole under its
// name and the new one under its own; or, where a second step failed and
// the old file could not be given its name back, the old file under aside
// and the new one under its own name.
enum class replaced { done, unchanged, aside };
replaced replace(const char* from, const char* to, const char* aside) noexcept;

// Removes a file.
bool remove(const char* name) noexcept;

// The name of the file itself that name reaches through any symbolic
// links, held until the process ends; name itself where the host keeps no
// such links apart, or cannot tell.
const char* final_name(const char* name) noexcept;

// The host's folder for temporary files: TMPDIR, else /tmp; on Windows
// TMP, TEMP or the profile's; on DOS TEMP, else TMP, else the current
// folder.  Held until the process ends.
const char* temporary_folder() noexcept;

// What the host last reported of a disk, since the last call, in words
// for a message ("drive B: is write-protected"), or nullptr: only DOS
// reports so, its critical errors, which fail the call that met them.
const char* disk_trouble() noexcept;

// Makes a new folder in the host's folder for temporary files, under a
// name that starts with prefix and that no other folder has: on POSIX one
// that only this user may enter, whatever the umask; on Windows one with
// the access list of the folder it is made in (the user's own, for the
// profile's folder for temporary files); on DOS, which has one user, an
// ordinary one.  Its name, held until the process ends, or nullptr.
const char* make_private_folder(const char* prefix) noexcept;

// True while name still leads to the folder that make_private_folder made:
// not moved, not replaced by another or by a link.  Always true on DOS,
// which runs one program at a time.
bool folder_in_place(const char* name) noexcept;

// Removes the folder that make_private_folder made, named name, with
// everything in it, folders too; links in it are removed, never followed.
// What it holds is removed even when the name leads elsewhere by now; the
// folder itself only where it still has its name.  False when anything is
// left.
bool remove_folder(const char* name) noexcept;

// The part of a name after its last folder separator.
const char* base_name(const char* name) noexcept;

// The separator the host puts between a folder and a name in it.
char separator() noexcept;

// True where a name is eight letters and an extension of three (DOS).
bool eight_three() noexcept;

// A variable of the environment as UTF-8, held until the process ends, or
// nullptr when it is unset or empty.
const char* variable(const char* name) noexcept;

// True where the host's editors stop reading a text at a Ctrl-Z (DOS): a
// text with one inside would come back to them cut short.
bool editors_stop_at_ctrl_z() noexcept;

// The host's own plain editor: vi; notepad on Windows; EDIT on DOS.
const char* plain_editor() noexcept;

// Runs command, a command line that may carry arguments of its own, with
// argument after them as one more word, on this process's terminal and
// standard channels, and waits for it to end, whatever stops are noted
// meanwhile: the editor has the text open.  While it runs, the keys that
// interrupt or quit are its own and are not noted as stops; a hangup (which
// a closed terminal sends the editor too) or a request to terminate is
// noted.  Its exit status (one ended by a signal counts as 128 and the
// signal's number), or -1 when it could not be started.
int run_command(const char* command, const char* argument) noexcept;

// The width of the screen that standard error is, in characters, where
// messages are broken at blanks to fit it (DOS's console); 0 where the
// terminal itself folds them, or standard error is no screen.
unsigned screen_width() noexcept;

// True when both standard input and standard error are a terminal, where
// a user can be asked.
bool can_ask() noexcept;

// Reads what the user types on standard input to answer a question: one
// byte of the line typed, or, where answers_take_one_key(), one key, which
// is then shown with a line end after it.  False at the end of the input,
// on a failure, and when a stop is noted while it waits.
bool read_answer(char& c) noexcept;

// True where a question takes one key without Enter, as DOS's own "Abort,
// Retry, Fail?" does: what was typed before the question is thrown away,
// and Ctrl-C or Ctrl-Break at it is a stop.
bool answers_take_one_key() noexcept;

// What a noted stop was, for its message: "a signal"; "Ctrl-C" on DOS.
const char* stop_name() noexcept;

} // namespace host
