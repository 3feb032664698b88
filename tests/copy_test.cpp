// The swap at the heart of both programs, on its own: every run of bytes
// comes out as the byte table gives it, whatever its length and where it
// starts, the way this machine runs it and, built plain, as a machine
// without vector registers does (the DOS programs, built for a 386).
#include "convert/copy.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(Swap, EveryRunAsTheByteTableGives)
{
    std::uint32_t seed = 1;
    std::vector<unsigned char> src(300), dst(300), want(300);
    for (std::size_t start = 0; start < 17; ++start) {
        for (std::size_t n = 0; n + start <= src.size(); ++n) {
            for (std::size_t i = 0; i < src.size(); ++i) {
                seed = seed * 1103515245u + 12345u;
                // Field marks often, line ends now and then, anything else.
                const unsigned r = seed >> 24;
                src[i] = static_cast<unsigned char>(r < 64 ? convert::FIELD_MARK : r < 80 ? convert::LF : seed >> 16);
            }
            dst.assign(dst.size(), 0x55);
            want.assign(want.size(), 0x55);
            for (std::size_t i = 0; i < n; ++i)
                want[start + i] = src[start + i] == convert::FIELD_MARK ? convert::LF : src[start + i];
            convert::swap_run<convert::FIELD_MARK, convert::LF>(dst.data() + start, src.data() + start, n);
            ASSERT_EQ(dst, want) << "a run of " << n << " bytes from " << start;
        }
    }
}

} // namespace
