// What fmedit finds in a record's text and in the edited text, whatever the
// blocks the bytes come in.
#include "edit/markers.hpp"
#include "edit/scan.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using edit::findings;
using edit::scanner;

findings scan(const std::string& bytes, std::size_t block)
{
    scanner s;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += block)
        s.feed(p + at, std::min(block, bytes.size() - at));
    return s.finish();
}

struct utf8_case {
    const char* bytes;
    bool valid;
};

// Every block size from one byte up gives the same answer.
TEST(Scan, Utf8AsUnicodeDefinesIt)
{
    const utf8_case cases[] = {
        {"plain", true},
        {"caf\xc3\xa9", true},
        {"\xe2\x82\xac and \xf0\x9f\x98\x80", true},
        {"\xef\xbf\xbd", true},
        {"caf\x82", false},           // code page 437
        {"A\xfd" "B", false},         // a value mark
        {"\xc0\x80", false},          // overlong
        {"\xe0\x80\xaf", false},      // overlong
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xc3", false},              // cut short at the end
        {"\xe2\x82" "A", false},      // cut short
    };
    for (const utf8_case& c : cases) {
        for (std::size_t block = 1; block <= 5; ++block)
            EXPECT_EQ(scan(c.bytes, block).utf8, c.valid) << c.bytes << " in blocks of " << block;
    }
}

// Each finding with the first line it is on.
TEST(Scan, MarksOfAnotherEncodingAndBytesATextCannotKeep)
{
    for (std::size_t block = 1; block <= 4; ++block) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        EXPECT_TRUE(scan("\xef\xbb\xbfID", block).bom);
        EXPECT_FALSE(scan("I\xef\xbb\xbf", block).bom) << "only at the start";
        EXPECT_EQ(scan("A\r\nB\xef\xbf\xbd\r\n\xef\xbf\xbd", block).replacement, 2u);
        EXPECT_EQ(scan("A\xef\xbf\xbc", block).replacement, 0u);
        EXPECT_EQ(scan("A\r\nB\r\nC\rB", block).lone_cr, 3u);
        EXPECT_EQ(scan("A\nB\r", block).lone_cr, 2u) << "at the end";
        EXPECT_EQ(scan("A\r\nB\r\n", block).lone_cr, 0u);
        EXPECT_EQ(scan("A\r\nB\x1a\r\n", block).ctrl_z, 2u);
        EXPECT_EQ(scan("A\r\n\x1a", block).ctrl_z, 0u) << "the end of a DOS text";
        EXPECT_EQ(scan("ID\r\nNA\xfeME\r\n\xfe", block).field_mark, 2u);
        EXPECT_EQ(scan("ID\nA\nB\xff", block).record_mark, 3u);
        EXPECT_FALSE(scan("plain\r\n", block).high);
        EXPECT_TRUE(scan("A\xfd", block).high);
        EXPECT_TRUE(scan("caf\xc3\xa9\r\n", block).high) << "a letter in UTF-8";
        EXPECT_TRUE(scan("\xef\xbb\xbf" "ABC\r\n", block).high);
        EXPECT_FALSE(scan("\xef\xbb\xbf" "ABC\r\n", block).high_beyond_bom) << "a byte order mark alone";
        EXPECT_TRUE(scan("\xef\xbb\xbf" "A\xc3\xa9", block).high_beyond_bom);
        EXPECT_TRUE(scan("A\xef\xbb\xbf", block).high_beyond_bom) << "one that is no mark in front";
    }
}

// The first line that is one of git's conflict markers, whatever the
// blocks the bytes come in; a field that only looks like one is none.
TEST(Markers, TheFirstMarkerLineIsFound)
{
    const struct {
        const char* bytes;
        std::size_t line;
    } cases[] = {
        {"ID\r\n<<<<<<< ours\r\nJOAN\r\n=======\r\nJILL\r\n>>>>>>> theirs\r\n", 2},
        {"ID\r\nJOAN\r\n=======\r\n", 3},
        {"ID\r\n>>>>>>> theirs", 2},
        {"ID\n||||||| base\n", 2},
        {"<<<<<<<\r\n", 1},
        {"ID\r\nJOAN\r\n", 0},
        {"<<<<<< six\r\n<<<<<<<< eight\r\n======= x\r\n<<<<<<<x\r\n<<<<<<<\rx\r\n", 0},
        {"A <<<<<<< inside\r\n\r\n", 0},
        {"A\r\n=======\r", 2},
        {"\xef\xbb\xbf<<<<<<< ours\r\n", 1},
        {"\xef\xbb\xbf" "A\r\n\xef\xbb\xbf=======\r\n", 0},
        {"A\r\n=======\x1a", 2},
        {"A\r\n=======\r\x1a", 2},
        {"A\x1a>>>>>>> theirs\r\n", 1},
        {"", 0},
    };
    for (const auto& c : cases) {
        const std::string bytes = c.bytes;
        for (std::size_t block = 1; block <= bytes.size() + 1; ++block) {
            SCOPED_TRACE(bytes + " in blocks of " + std::to_string(block));
            edit::marker_finder f;
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
            for (std::size_t at = 0; at < bytes.size(); at += block)
                f.feed(p + at, std::min(block, bytes.size() - at));
            EXPECT_EQ(f.finish(), c.line);
        }
    }
}

} // namespace
