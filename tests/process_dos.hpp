// DOS programs run in DOSBox, one emulator session a run: drive C: is the
// temporary folder of this machine, so that a test's folder and its files
// are found under the same names, and drive E: a folder of the session's
// own, holding the programs, the batch file and what the run leaves.
#pragma once

#include "process.hpp"

#include <string>
#include <vector>

namespace testing_support {

struct dos_session {
    std::vector<std::string> programs; // files of this machine, copied to E:
    std::vector<std::string> commands; // run before the batch, such as mounts
    std::string batch;                 // the lines of E:\T.BAT, CR LF ended
    bool as_ordinary_user = false;
};

// Runs the batch file in a new emulator with stage as drive E:.  A run of
// RUN.COM leaves the status and both channels of its program there.
outcome dosbox(const temp_dir& stage, const dos_session& session);

// A name of this machine below the temporary folder as DOS spells it on
// drive C:; any other name as it is.
std::string dos_name(const std::string& name);

} // namespace testing_support
