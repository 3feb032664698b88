// The block-at-a-time text rules, and the converters' swap done with both
// rules in one pass, against a plain byte-by-byte statement of them,
// over lengths, densities and rooms that reach both the sixteen-byte groups
// and the byte-wise tail, the way this machine runs them and, built plain,
// as a machine without vector registers does (the DOS programs, for a 386).
#include "textstream/textrules.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using textstream::drop_cr;
using textstream::put_slack;

std::string without_cr(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c != '\r')
            r += c;
    return r;
}

// The bytes put for s, without its CRs (unless they are left out on read),
// each from as to, and each LF as CR LF.
std::string put_bytes(const std::string& s, unsigned char from, unsigned char to)
{
    std::string r;
    for (char c : s) {
        if (c == '\r' && !textstream::crs_left_out_on_read)
            continue;
        const unsigned char b = static_cast<unsigned char>(c) == from ? to : static_cast<unsigned char>(c);
        if (b == '\n')
            r += '\r';
        r += static_cast<char>(b);
    }
    return r;
}

// Texts of every length up to 100, and longer, in which a given share of
// the bytes is one that a rule looks for, among bytes of any value.
std::vector<std::string> texts(const std::string& special)
{
    std::mt19937 rnd(7);
    std::vector<std::string> all;
    for (double share : {0.0, 0.05, 0.3, 1.0}) {
        for (std::size_t n : {0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 64, 100, 511, 512}) {
            std::string s;
            for (std::size_t i = 0; i < n; ++i) {
                if (std::uniform_real_distribution<>(0, 1)(rnd) < share)
                    s += special[std::uniform_int_distribution<std::size_t>(0, special.size() - 1)(rnd)];
                else
                    s += static_cast<char>(std::uniform_int_distribution<>(0, 255)(rnd));
            }
            all.push_back(s);
        }
    }
    return all;
}

TEST(DropCr, MatchesTheByteRule)
{
    for (const std::string& s : texts("\r")) {
        std::vector<unsigned char> out(s.size() + 1, 0xAA);
        std::size_t n = drop_cr(out.data(), reinterpret_cast<const unsigned char*>(s.data()), s.size());
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(n)), without_cr(s)) << s.size();
        EXPECT_EQ(out[s.size()], 0xAA) << "wrote past the end";
        if (textstream::crs_left_out_on_read) {
            std::vector<unsigned char> in_place(s.begin(), s.end());
            n = drop_cr(in_place.data(), in_place.data(), s.size());
            EXPECT_EQ(std::string(in_place.begin(), in_place.begin() + static_cast<long>(n)), without_cr(s))
                << s.size() << ", in place";
        }
    }
}

struct swap_case {
    const char* name;
    unsigned char from, to;
    unsigned char* (*put)(unsigned char*, const unsigned char*, const unsigned char*&, const unsigned char*) noexcept;
};

// The output rule alone, fmsplit's swap (a field mark and an LF both end a
// line) and fmjoin's (no LF is left to end one).
const swap_case swaps[] = {
    {"rule alone", '\n', '\n', textstream::put_swapped<'\n', '\n'>},
    {"field marks to line ends", 0xFE, '\n', textstream::put_swapped<0xFE, '\n'>},
    {"line ends to field marks", '\n', 0xFE, textstream::put_swapped<'\n', 0xFE>},
};

// Every byte taken is put as the rule says; it stops only at the end of
// the source or once the room is full, never more than the slack past it,
// and stores nothing beyond the slack.
TEST(PutSwapped, MatchesTheByteRuleForEveryRoom)
{
    for (const swap_case& c : swaps) {
        for (const std::string& s : texts("\xfe\n\r")) {
            for (std::size_t room : {std::size_t{1}, std::size_t{2}, std::size_t{15}, std::size_t{16},
                                     std::size_t{17}, std::size_t{18}, std::size_t{33}, s.size(), s.size() + 1,
                                     2 * s.size(), std::size_t{512}}) {
                if (room == 0)
                    continue;
                std::vector<unsigned char> out(room + put_slack + 1, 0xAA);
                // Bytes past the end that would each end a line, were they
                // taken.
                const std::string source = s + std::string(put_slack, '\n');
                const auto* src = reinterpret_cast<const unsigned char*>(source.data());
                const unsigned char* p = src;
                const unsigned char* end = c.put(out.data(), out.data() + room, p, src + s.size());
                const auto taken = static_cast<std::size_t>(p - src);
                const auto made = static_cast<std::size_t>(end - out.data());
                const std::string where = std::string(c.name) + ", " + std::to_string(s.size()) + " bytes in " +
                                          std::to_string(room);
                EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(made)),
                          put_bytes(s.substr(0, taken), c.from, c.to))
                    << where;
                EXPECT_TRUE(taken == s.size() || made >= room) << where << ": stopped short";
                EXPECT_LE(made, room + put_slack) << where;
                EXPECT_EQ(out[room + put_slack], 0xAA) << where << ": wrote past the slack";
            }
        }
    }
}

} // namespace
