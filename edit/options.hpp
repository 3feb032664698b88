// The command line of fmedit and the code page it names: what the run is
// asked to do, read before anything else is done.
#pragma once

#include "convert/run.hpp"

#include <cstddef>

namespace edit {

struct command_line {
    const char** records; // the records' names as typed, in order
    std::size_t count;    // how many, one at least
    unsigned page;      // its code page, 0 for none
    bool conflict;      // a merge's conflict to resolve: no marker line may stay
    bool show;          // the record's text to standard output, nothing edited
    const char* resume; // the text of an edit that an earlier run kept, to go on with; or nullptr
    bool page_named;    // whether the user named the code page (--code-page or FMEDIT_CODE_PAGE)
};

// Reads the command line; the code page is --code-page, else
// FMEDIT_CODE_PAGE, else the system's own, else 437.  A line that cannot
// be taken ends the run with the usage text, a code page that cannot be
// shown with a message that names it; status 255 either way.
command_line read_command_line(int argc, char** argv, const convert::program& p) noexcept;

} // namespace edit
