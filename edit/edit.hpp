// The run of fmedit: a record edited as its text in the user's editor, and
// put back only when the edited text joins into what the user saw.
#pragma once

#include "convert/run.hpp"

namespace edit {

// The whole run, from the command line to the exit status.
int run(int argc, char** argv, const convert::program& p) noexcept;

} // namespace edit
