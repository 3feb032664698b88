// Two changes to one record merged field by field: what the user edited,
// and what another program wrote meanwhile, each against what was shown.
#pragma once

#include "edit/message.hpp"
#include "host/files.hpp"

namespace edit {

// What came of a merge: both changes in the merged record; changes of one
// field that differ, both in the merged record between marker fields, for
// the user to choose; or nothing, where a file could not be read or the
// merged record written.  Where the other program changed fields, and
// where the two changes meet, in words for a message ("fields 4 and 9").
struct merged {
    enum class kind { both, conflict, failed } how = kind::failed;
    message theirs; // the fields the other program changed, by their numbers in what was shown
    message clash;  // the fields that both changed, differently
};

// Merges ours and theirs, two records changed from base, into out, each
// file open at its start.  Where the three have as many fields, each field
// is taken from the side that changed it, or from either where both
// changed it alike; otherwise each side's change is the run of fields
// between what it left alike at the start and at the end, and the two
// runs merge where they do not meet, or where they made the same change.  The files are read again from a
// field's start, a block at a time, so the merge needs no memory that
// grows with the records.
// A conflict's sides stand between marker fields labelled ours_label and
// theirs_label.
merged merge_fields(const host::file& base, const host::file& ours, const host::file& theirs, const host::file& out,
                    const char* ours_label = "<<<<<<< edited",
                    const char* theirs_label = ">>>>>>> written meanwhile") noexcept;

} // namespace edit
