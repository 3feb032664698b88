// git's long-running filter process, version 2, over standard input and
// output: one process cleans or smudges every record of a checkout or an
// add, a file after another.
#pragma once

#include "edit/letters.hpp"

namespace filter {

// Serves git until it closes standard input: status 0 then; 255, with a
// message, where git's side of the protocol is not as version 2 has it,
// or where standard output cannot be written.  A record, or a text, that
// cannot be converted is answered with an error for that file alone, its
// message on standard error, and the process goes on with the next.
// letters is the records' code page, nullptr for their bytes; page its
// number, 0 for none.
int serve(const edit::code_page* letters, unsigned page) noexcept;

} // namespace filter
