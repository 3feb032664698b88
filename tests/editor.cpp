// An editor of the tests' own, for fmedit:
//   editor STATUS SEEN BYTES [HOW RECORD OTHER] TEXT
// It copies TEXT, as fmedit showed it, to SEEN; writes the bytes of the
// file BYTES over TEXT, unless BYTES is -; leaves a backup TEXT~ beside it,
// as Emacs does; and ends with STATUS.  With HOW it is also another program
// that writes the record meanwhile: it writes the bytes of the file OTHER
// into RECORD itself (HOW is in-place) or beside it and renames them over it
// (HOW is rename).  HOW may also be meet: then RECORD is a folder, where the
// editor leaves a file named OTHER and waits for a second one from another
// editor, so that both end together.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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
    if (argc != 5 && argc != 8)
        return 98;
    const char* text = argv[argc - 1];
    const std::string shown = read_all(text);
    write_all(argv[2], shown);
    write_all(std::string(text) + "~", shown);
    if (std::string(argv[3]) != "-")
        write_all(text, read_all(argv[3]));
    if (argc == 8) {
        const std::string how = argv[4], record = argv[5];
        if (how == "meet") {
            write_all(record + "/" + argv[6], "");
            for (int waited = 0; std::distance(std::filesystem::directory_iterator(record),
                                               std::filesystem::directory_iterator()) < 2; ++waited) {
                if (waited == 2000)
                    return 96;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return std::atoi(argv[1]);
        }
        const std::string other = read_all(argv[6]);
        if (how == "in-place") {
            write_all(record, other);
        } else {
            write_all(record + ".tmp", other);
            std::error_code failed;
            std::filesystem::rename(record + ".tmp", record, failed);
            if (failed)
                return 97;
        }
    }
    return std::atoi(argv[1]);
}
