// Messages to the user on standard error, each ended by a line end.
#pragma once

#include <initializer_list>

namespace edit {

// Writes the parts given, one after another, those of more after them,
// and a line end.  On a screen
// whose width the host knows (DOS's console), the message is broken at
// blanks, so that no word is cut at the screen's edge.
void say_line(std::initializer_list<const char*> parts, std::initializer_list<const char*> more = {}) noexcept;

} // namespace edit
