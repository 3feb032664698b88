// fmjoin: turns the line ends of a DOS text file into a record's field marks.
#include "convert/run.hpp"

namespace {

constexpr convert::program fmjoin = {
    "fmjoin file1 file2",
    "Swap CRLFs with @FMs in an Advanced Revelation record stored as DOS file",
    convert::copy_notes,
    "FMJOIN completed",
    2,
};

} // namespace

int main(int argc, char** argv)
{
    return convert::run<convert::LF, convert::FIELD_MARK>(argc, argv, fmjoin);
}
