// The conversion run shared by both programs: copy one file to another,
// putting one byte value in place of another, through the text-mode streams.
#pragma once

#include "convert/copy.hpp"

namespace convert {

// The texts that name a program to its user.
struct program {
    const char* usage;       // the command line, after "Usage:"
    const char* description; // what the program does, in one line
    const char* notes;       // the usage text's further lines, each after a tab
    const char* completed;   // the message of a run that reached its end
    int names;               // how many names the command line takes
};

// The further lines of the converters' usage text, each within 79
// columns of a console with its tab at 8, so that none wraps.
inline constexpr const char copy_notes[] =
    "\tfile1 is only read, never changed; file2 is created, or emptied\n"
    "\tif it exists. Exit status 0 when file2 is complete, 255 on any error.\n";

// The usage text, and the program's name and version on one line.
void write_usage(textstream::ostream& out, const program& p) noexcept;
void write_version(textstream::ostream& out, const program& p) noexcept;

// The usage text on standard error, and status 255: a command line that
// cannot be taken.
[[noreturn]] void refuse_command_line(const program& p) noexcept;

// Each of these ends the process with status 255 when it fails.
void check_arguments(int argc, const program& p) noexcept;
void open_files(textstream::ifstream& source, textstream::ofstream& dest, char** argv) noexcept;
int finish(textstream::ifstream& source, textstream::ofstream& dest, char** argv, const program& p) noexcept;

// The whole run of a program, from its command line to its exit status.
template <unsigned char Look, unsigned char Put>
int run(int argc, char** argv, const program& p) noexcept
{
    host::start_program(argc, argv);
    check_arguments(argc, p);
    textstream::ifstream source;
    textstream::ofstream dest;
    open_files(source, dest, argv);
    copy<Look, Put>(source, dest);
    return finish(source, dest, argv, p);
}

} // namespace convert
