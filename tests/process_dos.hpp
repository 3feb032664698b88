// DOS programs run in an emulator, one session a run: DOSBox, or a DOS
// kernel (FreeDOS, MS-DOS 4.00) under qemu when FMCONVERT_DOS_IMAGE names
// its boot floppy image.  Drive C: holds the tests' folders under the
// names they have here: in DOSBox C: is the temporary folder of this
// machine, under qemu a hard disk whose root holds the session's folder,
// and what DOS did to it is done here when the session ends.  A stage of
// the session's own holds the programs, the batch file and what the run
// leaves: E: in DOSBox, the boot floppy A: under qemu.
#pragma once

#include "process.hpp"

#include <string>
#include <vector>

namespace testing_support {

struct dos_session {
    std::vector<std::string> programs; // files of this machine, put on the stage
    std::string batch;                 // the lines of T.BAT, CR LF ended, run from C:
    std::string folder;                // the tests' folder, below the temporary one
    std::string floppy;                // an image of a floppy disk, if any
    bool as_ordinary_user = false;
};

// Runs the batch file in a new emulator with stage as the stage.  A run of
// RUN.COM leaves the status and both channels of its program there.
outcome dos(const temp_dir& stage, const dos_session& session);

// The drive of the stage, and the drive of the session's floppy.
std::string stage_drive();
std::string floppy_drive();

// A name of this machine below the temporary folder as DOS spells it on
// drive C:; any other name as it is.
std::string dos_name(const std::string& name);

} // namespace testing_support
