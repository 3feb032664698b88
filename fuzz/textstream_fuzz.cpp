// The stream layer against a plain statement of the text rules: the input
// becomes a file, read back with get until the end, and is written with put
// and close.
#include "textstream/fstream.hpp"

#include "fuzz_files.hpp"

namespace {

// What get delivers: every byte but CR, up to the first Ctrl-Z.
std::string read_model(const std::uint8_t* data, std::size_t size)
{
    std::string r;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0x1A)
            break;
        if (data[i] != 0x0D)
            r += static_cast<char>(data[i]);
    }
    return r;
}

// What the file holds after put of every byte and close: each LF as CR LF.
std::string write_model(const std::uint8_t* data, std::size_t size)
{
    std::string r;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0x0A)
            r += '\r';
        r += static_cast<char>(data[i]);
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using textstream::ios;
    const std::string in_name = fuzz_files::folder() + "/in";
    const std::string out_name = fuzz_files::folder() + "/out";
    fuzz_files::write_all(in_name, data, size);

    textstream::ifstream in;
    in.open(in_name.c_str());
    if (!in)
        fuzz_files::mismatch("open for input failed");
    std::string got;
    char c = 0;
    while (in.get(c))
        got += c;
    if (got != read_model(data, size))
        fuzz_files::mismatch("get delivered other bytes than the input rules give");
    if (in.rdstate() != (ios::eofbit | ios::failbit))
        fuzz_files::mismatch("state after the end of input is not eofbit | failbit");
    in.close();
    if (!in.good())
        fuzz_files::mismatch("close of the input failed");

    textstream::ofstream out;
    out.open(out_name.c_str());
    for (std::size_t i = 0; i < size; ++i)
        out.put(static_cast<char>(data[i]));
    if (!out)
        fuzz_files::mismatch("put failed");
    out.close();
    if (!out.good())
        fuzz_files::mismatch("close of the output failed");
    if (fuzz_files::read_all(out_name) != write_model(data, size))
        fuzz_files::mismatch("the file holds other bytes than the output rules give");
    return 0;
}
