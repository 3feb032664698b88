// An editor of the tests' own, for fmedit: editor STATUS SEEN BYTES TEXT.
// It copies TEXT, as fmedit showed it, to SEEN; writes the bytes of the
// file BYTES over TEXT, unless BYTES is -; leaves a backup TEXT~ beside it,
// as Emacs does; and ends with STATUS.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string read_all(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        std::exit(99);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 98;
    const std::string shown = read_all(argv[4]);
    write_all(argv[2], shown);
    write_all(std::string(argv[4]) + "~", shown);
    if (std::string(argv[3]) != "-")
        write_all(argv[4], read_all(argv[3]));
    return std::atoi(argv[1]);
}
