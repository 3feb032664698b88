// The names of one run of fmedit, every one made before the editor starts,
// so that nothing after it can fail for want of memory and take the edit
// along.
#pragma once

#include "host/files.hpp"

namespace edit {

struct names {
    const char* record = nullptr; // as typed
    const char* folder = nullptr; // the private folder of the text
    const char* text = nullptr;   // the text in it
    const char* shown = nullptr;  // the record's bytes as they were shown, beside the text
    const char* joined = nullptr; // the edited text joined, beside it
    const char* settings = nullptr; // how the text was made, beside it
    const char* again = nullptr;  // the text made again, for an edit taken up again or merged
    const char* theirs = nullptr; // the record as another program wrote it meanwhile, beside it
    const char* merged = nullptr; // the edit and that change merged, beside it
    const char* spare = nullptr;  // a free name beside it, for a file on its way out
    const char* holder = nullptr; // the file beside it that holds the edit against other runs
    const char* target = nullptr; // the file the record's name reaches
    const char* fresh = nullptr;  // the new record, beside it
    const char* aside = nullptr;  // a free name beside it, for the old record on its way out
    const char* full = nullptr;   // the record's name in full, as the host names its file, or nullptr
    const char* mark = nullptr;   // the identity of the record's file as it was shown, or nullptr
};

// Every name of a run on record, whose text goes into folder, and what
// tells the record's file (opened) from every other, where the host can
// tell; the names are held until the process ends.  False when memory
// runs out.
bool make_names(names& n, const char* record, const char* folder, const host::file& opened) noexcept;

// Gives back the memory of the names that make_names() made, and of the
// folder's, once a record is done with, so that a run of many records one
// after another needs no more than one; the folder and the text stay
// named where a message names them still.  Each name given back is
// nullptr.
void forget_names(names& n, bool text_too) noexcept;

} // namespace edit
