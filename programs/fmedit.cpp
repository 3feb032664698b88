// fmedit: edits a record in the user's editor, one field per line.
#include "edit/edit.hpp"

namespace {

constexpr convert::program fmedit = {
    "fmedit [--code-page=N] [--conflict] record",
    "Edit an Advanced Revelation record stored as DOS file, one field per line",
    "\trecord is written anew only when the edited text joins into what was shown.\n"
    "\tN is its code page, for an editor in UTF-8: 437, 737, 775, 850, 852, 855,\n"
    "\t858, 860, 861, 862, 863, 865, 866, or none for its bytes as they are;\n"
    "\telse FMEDIT_CODE_PAGE says, else the system, else 437.\n"
    "\t--conflict refuses a text that still holds one of git's conflict markers.\n"
    "\tExit status 0 when record is written or unchanged, 255 on any error.\n",
    "FMEDIT completed",
    1,
};

} // namespace

int main(int argc, char** argv)
{
    return edit::run(argc, argv, fmedit);
}
