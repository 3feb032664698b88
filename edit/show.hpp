// A record's text on standard output, as git's textconv takes it: what
// the editor would be shown, with every byte that no text can hold shown
// as itself.
#pragma once

#include "edit/letters.hpp"

namespace edit {

// Writes the text of the record named to standard output: a line a field,
// each ended by LF alone on every host, as git reads a text, the last one
// too; each byte as the editor is shown
// it, in its character set (named charset) by letters where letters is
// given, else as itself.  No two records show alike: in UTF-8 a CR, an LF
// or a Ctrl-Z inside a field, which no text can hold, is shown as its
// control picture (U+240D, U+240A, U+241A), a character no code page has
// a byte for; in the record's bytes, or a set of one byte a character, as
// ^M, ^J and ^Z, as cat -v shows them, with a ^ of the record's own as ^^
// and a byte whose character the set lacks as ^<XX>.  A record that is no
// disk file (a FIFO, a device) is refused, as an edit refuses it.  The
// exit status: 0, or 255 with a message when the record cannot be read or
// the text written.
int show_text(const char* record, const code_page* letters, const char* charset) noexcept;

} // namespace edit
