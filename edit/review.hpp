// The review of an edited text: why it cannot stand for the record, from
// what its scan found and what its join met.
#pragma once

#include "edit/letters.hpp"
#include "edit/scan.hpp"

namespace edit {

// What fmjoin would silently make something else of, and the marks of a
// text saved in another encoding than the record's: why the edited text
// cannot stand for the record, or nullptr.  A text that lost every byte
// from 0x80 up that the record had may be what the user meant: confirmable
// is true for that refusal alone.  A final Ctrl-Z, the end of a text that
// DOS editors write, is no part of the text.  A converted text (shown in
// UTF-8) loses its byte order mark, and its join finds what in it is not
// UTF-8 or has no byte.
const char* refusal(const findings& edited, const findings& shown, bool converted, bool& confirmable) noexcept;

// Why a converted text that stopped its join cannot stand for the record:
// the line, and the character without a byte in code page page, or the
// byte that is not UTF-8.  Held until the next call.
const char* stopped_join(const taken& t, unsigned page) noexcept;

// Why a merge's conflict is not resolved: line is a conflict marker.  Held
// until the next call.
const char* marker_left(std::size_t line) noexcept;

} // namespace edit
