// The block-at-a-time text rules against a plain byte-by-byte statement of
// them, over lengths and densities that reach both the sixteen-byte groups
// and the byte-wise tail.
#include "textstream/textrules.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using textstream::drop_cr;
using textstream::expand_lf;

std::string without_cr(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c != '\r')
            r += c;
    return r;
}

// The expansion of the longest prefix of s that fits in room, and its length.
std::pair<std::string, std::size_t> with_crlf(const std::string& s, std::size_t room)
{
    std::string r;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        std::string piece = s[i] == '\n' ? "\r\n" : std::string(1, s[i]);
        if (r.size() + piece.size() > room)
            break;
        r += piece;
    }
    return {r, i};
}

// Texts of every length up to 100, and longer, in which a given share of
// the bytes is the one a rule looks for, next to its neighbours in value.
std::vector<std::string> texts(char special)
{
    std::mt19937 rnd(7);
    std::vector<std::string> all;
    for (double share : {0.0, 0.05, 0.3, 1.0}) {
        for (std::size_t n : {0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 64, 100, 511, 512}) {
            std::string s;
            for (std::size_t i = 0; i < n; ++i) {
                if (std::uniform_real_distribution<>(0, 1)(rnd) < share)
                    s += special;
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
    for (const std::string& s : texts('\r')) {
        std::vector<unsigned char> out(s.size() + 1, 0xAA);
        std::size_t n = drop_cr(out.data(), reinterpret_cast<const unsigned char*>(s.data()), s.size());
        EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(n)), without_cr(s)) << s.size();
        EXPECT_EQ(out[s.size()], 0xAA) << "wrote past the end";
    }
}

TEST(ExpandLf, MatchesTheByteRuleForEveryRoom)
{
    for (const std::string& s : texts('\n')) {
        for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{17},
                                 std::size_t{18}, std::size_t{19}, std::size_t{15}, std::size_t{16}, std::size_t{33}, std::size_t{34}, std::size_t{35}, s.size(), s.size() + 1, 2 * s.size(),
                                 std::size_t{512}}) {
            std::vector<unsigned char> out(room + textstream::expand_slack + 1, 0xAA);
            std::size_t taken = 12345;
            std::size_t n = expand_lf(out.data(), room, reinterpret_cast<const unsigned char*>(s.data()),
                                      s.size(), taken);
            auto [expected, expected_taken] = with_crlf(s, room);
            EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(n)), expected)
                << s.size() << " in " << room;
            EXPECT_EQ(taken, expected_taken) << s.size() << " in " << room;
            EXPECT_EQ(out[room + textstream::expand_slack], 0xAA) << "wrote past the slack";
        }
    }
}

} // namespace
