// The stops a user or the system can send a run of fmedit (a hangup, a
// request to terminate, an interrupt, a quit; Ctrl-C and Ctrl-Break on
// Windows and DOS), held back until the run can leave everything whole.
#pragma once

namespace host {

// From here on a hangup, a request to terminate, an interrupt or a quit
// (on Windows Ctrl-C, Ctrl-Break and the closing of the console) ends
// nothing by itself: it is noted, for stopped() to tell, so that the run
// can leave everything whole first.
void catch_stops() noexcept;

// True once such a stop was noted.
bool stopped() noexcept;

// What a noted stop was, for its message: "a signal"; "Ctrl-C" on DOS.
const char* stop_name() noexcept;

} // namespace host
