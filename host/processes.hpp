// Starting the user's editor: what the host's editors take, the host's
// own editor, and the run of it.
#pragma once

#include <cstddef>

namespace host {

// True where the host's editors stop reading a text at a Ctrl-Z (DOS): a
// text with one inside would come back to them cut short.
bool editors_stop_at_ctrl_z() noexcept;

// The host's own plain editor: vi; notepad on Windows; EDIT on DOS.
const char* plain_editor() noexcept;

// True where the host's editors take several texts in one run, each as a
// word of its own (POSIX); elsewhere an editor is given one at a time.
bool editors_take_several() noexcept;

// Runs command, a command line that may carry arguments of its own, with
// the count names of arguments after them, each as one more word (one,
// where editors_take_several() is false), on this process's terminal and
// standard channels, and waits for it to end, whatever stops are noted
// meanwhile: the editor has the text open.  While it runs, the keys that
// interrupt or quit are its own and are not noted as stops; a hangup (which
// a closed terminal sends the editor too) or a request to terminate is
// noted.  Its exit status (one ended by a signal counts as 128 and the
// signal's number), or -1 when it could not be started.
int run_command(const char* command, const char* const* arguments, std::size_t count) noexcept;

// name as one word of a command typed at the host's own command line (sh
// on POSIX, cmd on Windows), quoted where it holds what that command line
// would take for something else; DOS's names need nothing.  On the heap,
// for the caller to free; name itself where it needs nothing, or memory
// runs out.
const char* shell_word(const char* name) noexcept;

} // namespace host
