// What the stops that a run catches were before it caught them, and what
// it noted since: shared by the stops themselves, the editor, which starts
// with them as they were, and the questions, which a stop breaks off.
#pragma once

#include <csignal>
#include <sys/types.h>

namespace host::posix {

// The stops caught, and what each was before, for the editor to start
// with, as it does with the umask that keep_made_files_private() found.
inline constexpr int stops[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
extern struct sigaction before[4];
extern mode_t umask_before;

// The last stop noted, 0 for none.
extern volatile std::sig_atomic_t noted;

// Notes a stop.
void note(int sig) noexcept;

// Sets what the stop stops[index] does: a stop ignored when the run
// started (as nohup ignores a hangup) stays ignored.
void set_stop(int index, void (*handler)(int)) noexcept;

} // namespace host::posix
