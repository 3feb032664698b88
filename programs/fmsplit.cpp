// fmsplit: turns a record's field marks into DOS line ends.
#include "convert/run.hpp"

namespace {

constexpr convert::program fmsplit = {
    "fmsplit file1 file2",
    "Swap @FMs WITH CRLFs in an Advanced Revelation record stored as DOS file",
    convert::copy_notes,
    "FMSPLIT completed",
    2,
};

} // namespace

int main(int argc, char** argv)
{
    return convert::run<convert::FIELD_MARK, convert::LF>(argc, argv, fmsplit);
}
