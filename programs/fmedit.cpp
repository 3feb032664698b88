// fmedit: edits a record in the user's editor, one field per line.
#include "edit/edit.hpp"
#include "filter/filter.hpp"

namespace {

// Chooses between two runners for one command line, the filter or the editor, and gives both the
// same constant record of usage, help and closing words, so whichever runs speaks as the same
// program.
constexpr convert::program fmedit = {
    "fmedit [--code-page=N] [--conflict] [--show] [--resume T] record...",
    "Edit an Advanced Revelation record as text, one field per line",
    // Each line fits a DOS screen of 80 columns, its tab included.
    "\tEach record is written anew only when its edited text joins into what\n"
    "\twas shown; the texts of several go to one run of an editor that can.\n"
    "\tN is their code page for an editor in UTF-8: 437, 737, 775, 850, 852,\n"
    "\t855, 858, 860, 861, 862, 863, 865, 866, or none for the bytes as they\n"
    "\tare; else FMEDIT_CODE_PAGE says, else the system, else 437.\n"
    "\t--conflict refuses a text that holds one of git's conflict markers.\n"
    "\t--show writes the text to standard output, each byte that no line\n"
    "\tholds shown apart, and edits nothing: git's textconv for records.\n"
    "\t--resume T goes on with the edit that a run kept in T, as it said.\n"
    "\t--filter serves git's filter process: records kept as texts; --clean P\n"
    "\tand --smudge P convert one, --merge-texts O A B P merges three texts.\n"
    "\tExit status 0 when each record is written or unchanged, else 255.\n",
    "FMEDIT completed",
    1,
};

} // namespace

int main(int argc, char** argv)
{
    // The question comes first because the conditional evaluates just one of the two calls: an
    // edit never starts once the filter has claimed the arguments. Either runner's result becomes
    // the exit status, so both must keep to the 0 or 255 that the help promises.
    return filter::asked(argc, argv) ? filter::run(argc, argv, fmedit) : edit::run(argc, argv, fmedit);
}
