// fmedit as git's filter for records: each record stored in the repository
// as its text, a line a field in UTF-8, and made again from it on checkout;
// git's long-running filter process serves a whole checkout or add, and a
// merge driver merges two texts field by field.
#pragma once

#include "convert/run.hpp"

namespace filter {

// True when the command line asks for one of git's services (--filter,
// --clean, --smudge, --merge-texts) before any "--", which run() then
// carries out.
bool asked(int argc, char** argv) noexcept;

// The service asked, from the command line to the exit status.
int run(int argc, char** argv, const convert::program& p) noexcept;

} // namespace filter
