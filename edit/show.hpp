// A record's text on standard output, as git's textconv takes it: what
// the editor would be shown, with every byte that no text can hold shown
// as itself.
#pragma once

#include "edit/letters.hpp"

namespace edit {

// Writes the text of the record named to standard output: a line a field,
// each ended by CR LF, the last one too; each byte as the editor is shown
// it, in its character set by letters where letters is given, else as
// itself; and a CR, an LF or a Ctrl-Z inside a field, which no text can
// hold, as ^M, ^J and ^Z, as cat -v shows them, and a byte whose
// character the editor's set lacks as <XX>.  The exit status: 0, or 255
// with a message when the record cannot be read or the text written.
int show_text(const char* record, const code_page* letters) noexcept;

} // namespace edit
