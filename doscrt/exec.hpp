// Starting another program from a .COM program, as FMEDIT.COM starts its
// editor and the tests' runner the program under test.
#pragma once

namespace dos {

// Runs program (a full name) with the command tail made of parts, one
// after another, and waits for it to end.  The first call gives back the
// memory past this program's one segment, which DOS gave it all of.  The
// exit code word of function 4Dh (the way it ended in the high byte, its
// status in the low one), or -1 when the tail passes DOS's 126 characters
// or DOS cannot start the program.
int exec(const char* program, const char* const* parts, int count) noexcept;

} // namespace dos
