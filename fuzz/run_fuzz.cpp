// The copy of each program over the stream layer against a plain statement
// of what each source byte becomes.  The first byte of the input picks the
// program (even: fmsplit; 1 in its low two bits: fmjoin; 3: fmedit's join,
// which leaves out one final line end); the rest is the source file.
#include "convert/copy.hpp"

#include "fuzz_files.hpp"

namespace {

std::string model(bool split, bool final_left_out, const std::uint8_t* data, std::size_t size)
{
    std::string r;
    std::uint8_t last = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b == 0x1A)
            break;
        if (b == 0x0D)
            continue;
        last = b;
        if (split && (b == 0xFE || b == 0x0A))
            r += "\r\n";
        else if (!split && b == 0x0A)
            r += '\xfe';
        else
            r += static_cast<char>(b);
    }
    if (final_left_out && last == 0x0A)
        r.pop_back();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool split = data[0] % 2 == 0;
    const bool final_left_out = (data[0] & 3) == 3;
    const std::string src = fuzz_files::folder() + "/src";
    const std::string dst = fuzz_files::folder() + "/dst";
    fuzz_files::write_all(src, data + 1, size - 1);

    textstream::ifstream source;
    textstream::ofstream dest;
    source.open(src.c_str(), textstream::ios::nocreate);
    dest.open_apart(source, dst.c_str());
    if (!source || !dest)
        fuzz_files::mismatch("open failed");
    if (split)
        convert::copy<convert::FIELD_MARK, convert::LF>(source, dest);
    else if (final_left_out)
        convert::copy<convert::LF, convert::FIELD_MARK, true>(source, dest);
    else
        convert::copy<convert::LF, convert::FIELD_MARK>(source, dest);
    if (source.bad() || !dest)
        fuzz_files::mismatch("the copy reports a failure");
    source.close();
    dest.close();
    if (!dest.good())
        fuzz_files::mismatch("close of the destination failed");
    if (fuzz_files::read_all(dst) != model(split, final_left_out, data + 1, size - 1))
        fuzz_files::mismatch("the destination holds other bytes than the byte table gives");
    return 0;
}
