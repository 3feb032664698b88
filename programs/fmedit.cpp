// fmedit: edits a record in the user's editor, one field per line.
#include "edit/edit.hpp"

namespace {

constexpr convert::program fmedit = {
    "fmedit record",
    "Edit an Advanced Revelation record stored as DOS file, one field per line",
    "\trecord is written anew only when the edited text joins into what was shown.\n"
    "\tExit status 0 when record is written or unchanged, 255 on any error.\n",
    "FMEDIT completed",
    1,
};

} // namespace

int main(int argc, char** argv)
{
    return edit::run(argc, argv, fmedit);
}
