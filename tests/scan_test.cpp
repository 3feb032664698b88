// What fmedit finds in a record's text and in the edited text, whatever the
// blocks the bytes come in, as tables: each case is fed in blocks of every
// size from one byte up.
#include "edit/files.hpp"
#include "edit/markers.hpp"
#include "edit/scan.hpp"

#include "cases.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace testing_support;
using edit::findings;
using edit::scanner;

// Feeds bytes, in blocks of block bytes, to a scanner or a marker finder.
template <class Looker>
void feed(Looker& l, const std::string& bytes, std::size_t block)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size(); at += block)
        l.feed(p + at, std::min(block, bytes.size() - at));
}

// What one case looks at: a line number, or 1 and 0 for true and false.
using aspect = std::size_t (*)(const findings&);
constexpr aspect valid_utf8 = [](const findings& f) -> std::size_t { return f.utf8; };
constexpr aspect bom = [](const findings& f) -> std::size_t { return f.bom; };
constexpr aspect replacement = [](const findings& f) { return f.replacement; };
constexpr aspect lone_cr = [](const findings& f) { return f.lone_cr; };
constexpr aspect ctrl_z = [](const findings& f) { return f.ctrl_z; };
constexpr aspect field_mark = [](const findings& f) { return f.field_mark; };
constexpr aspect record_mark = [](const findings& f) { return f.record_mark; };
constexpr aspect nul = [](const findings& f) { return f.nul; };
constexpr aspect wide_bom = [](const findings& f) -> std::size_t { return f.wide_bom; };
constexpr aspect high = [](const findings& f) -> std::size_t { return f.high; };
constexpr aspect high_beyond_bom = [](const findings& f) -> std::size_t { return f.high_beyond_bom; };

struct scan_case {
    const char* name;
    std::string bytes;
    aspect look;
    std::size_t expected;
};

CASE_TABLE(Scan, scan_case);

TEST_P(Scan, FindsTheSameInBlocksOfAnySize)
{
    const scan_case& c = GetParam();
    for (std::size_t block = 1; block <= c.bytes.size() + 1; ++block) {
        scanner s;
        feed(s, c.bytes, block);
        EXPECT_EQ(c.look(s.finish()), c.expected) << "in blocks of " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Utf8AsUnicodeDefinesIt, Scan,
    ::testing::Values(scan_case{"Plain", "plain", valid_utf8, 1}, scan_case{"Letter", "caf\xc3\xa9", valid_utf8, 1},
                      scan_case{"ThreeAndFourBytes", "\xe2\x82\xac and \xf0\x9f\x98\x80", valid_utf8, 1},
                      scan_case{"Replacement", "\xef\xbf\xbd", valid_utf8, 1},
                      scan_case{"CodePage437", "caf\x82", valid_utf8, 0},
                      scan_case{"ValueMark", "A\xfd" "B", valid_utf8, 0},
                      scan_case{"OverlongTwo", "\xc0\x80", valid_utf8, 0},
                      scan_case{"OverlongThree", "\xe0\x80\xaf", valid_utf8, 0},
                      scan_case{"Surrogate", "\xed\xa0\x80", valid_utf8, 0},
                      scan_case{"AboveU10FFFF", "\xf4\x90\x80\x80", valid_utf8, 0},
                      scan_case{"CutShortAtTheEnd", "\xc3", valid_utf8, 0},
                      scan_case{"CutShort", "\xe2\x82" "A", valid_utf8, 0}),
    case_name);

// Each finding with the first line it is on.
INSTANTIATE_TEST_SUITE_P(
    MarksOfAnotherEncodingAndBytesATextCannotKeep, Scan,
    ::testing::Values(
        scan_case{"ByteOrderMark", "\xef\xbb\xbfID", bom, 1},
        scan_case{"ByteOrderMarkOnlyAtTheStart", "I\xef\xbb\xbf", bom, 0},
        scan_case{"Replacement", "A\r\nB\xef\xbf\xbd\r\n\xef\xbf\xbd", replacement, 2},
        scan_case{"NoReplacement", "A\xef\xbf\xbc", replacement, 0},
        scan_case{"LoneCr", "A\r\nB\r\nC\rB", lone_cr, 3},
        scan_case{"LoneCrAtTheEnd", "A\nB\r", lone_cr, 2},
        scan_case{"LineEnds", "A\r\nB\r\n", lone_cr, 0},
        scan_case{"CtrlZ", "A\r\nB\x1a\r\n", ctrl_z, 2},
        scan_case{"CtrlZEndingADosText", "A\r\n\x1a", ctrl_z, 0},
        scan_case{"FieldMark", "ID\r\nNA\xfeME\r\n\xfe", field_mark, 2},
        scan_case{"RecordMark", "ID\nA\nB\xff", record_mark, 3},
        scan_case{"Nul", std::string("A\r\nB\0", 5), nul, 2},
        scan_case{"Utf16LittleEndian", std::string("\xff\xfe" "A\0", 4), wide_bom, 16},
        scan_case{"Utf16BigEndian", std::string("\xfe\xff\0A", 4), wide_bom, 16},
        scan_case{"Utf32LittleEndian", std::string("\xff\xfe\0\0" "A\0\0\0", 8), wide_bom, 32},
        scan_case{"Utf32BigEndian", std::string("\0\0\xfe\xff\0\0\0A", 8), wide_bom, 32},
        scan_case{"Utf16MarkAlone", "\xff\xfe", wide_bom, 16},
        scan_case{"WideMarkOnlyInFront", "A\xff\xfe", wide_bom, 0},
        scan_case{"Utf16WithoutMark", std::string("A\0\n\0", 4), wide_bom, 0},
        scan_case{"NoHighByte", "plain\r\n", high, 0},
        scan_case{"ValueMark", "A\xfd", high, 1},
        scan_case{"LetterInUtf8", "caf\xc3\xa9\r\n", high, 1},
        scan_case{"ByteOrderMarkIsHigh", "\xef\xbb\xbf" "ABC\r\n", high, 1},
        scan_case{"ByteOrderMarkAlone", "\xef\xbb\xbf" "ABC\r\n", high_beyond_bom, 0},
        scan_case{"LetterBeyondTheMark", "\xef\xbb\xbf" "A\xc3\xa9", high_beyond_bom, 1},
        scan_case{"MarkNotInFront", "A\xef\xbb\xbf", high_beyond_bom, 1},
        // Far into a text of value marks, passed over many bytes a step.
        scan_case{"ReplacementAmongValueMarks",
                  "A\xfd" "B\xfd" "C\xfd" "D\xfd\r\nSMITH\xfdJONES\xfd\xef\xbf\r\nBROWN\xfd\xef\xbf\xbd\r\n", replacement, 3},
        scan_case{"MarksAmongValueMarks", "A\xfd" "B\xfd" "C\xfd" "D\xfd\r\nSMITH\xfdJONES\xfd\r\nBROWN\xfd\xff\xfe\r\n",
                  record_mark, 3}),
    case_name);

// Long texts, whose plain runs are passed over many bytes a step, find
// what they find a byte at a time: every finding, at the same line.
TEST(Scan, LongTextsFindWhatTheyFindByteByByte)
{
    const std::string pieces[] = {"ID", "SMITH ", "1250.00", "\n", "\r\n", "\r", "\xfe", "\xff", "\xfd",
                                  "\x1a", "\xc3\xa9", "\xef\xbf\xbd", "\xe2\x82\xac", "\xc3", std::string(1, '\0')};
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int round = 0; round < 2000; ++round) {
        const std::uint32_t mark = next(16);
        std::string text = mark < 2 ? "\xef\xbb\xbf" : mark == 2 ? "\xff\xfe" : mark == 3 ? "\xfe\xff" : "";
        // Mostly plain bytes and line ends, so that a run reaches past a
        // step before whatever comes.
        const std::uint32_t specials = 1 + next(12);
        const std::size_t size = next(400);
        while (text.size() < size) {
            const std::uint32_t r = next(100);
            text += pieces[r < 85 ? r % 5 : 5 + r % specials % 10];
        }
        const auto found = [&text](std::size_t block) {
            scanner s;
            feed(s, text, block);
            const findings f = s.finish();
            return std::vector<std::size_t>{f.lone_cr, f.ctrl_z, f.replacement, f.field_mark, f.record_mark,
                                            f.bom, f.high, f.high_beyond_bom, f.utf8, f.empty, f.nul, f.wide_bom};
        };
        const std::vector<std::size_t> by_byte = found(1);
        for (std::size_t block : {std::size_t{7}, std::size_t{512}})
            ASSERT_EQ(found(block), by_byte) << "round " << round << ", in blocks of " << block;
    }
}

// The digest that tells a rewritten copy from the one written: the same
// whatever the blocks the bytes come in, and another for any one byte
// changed, for a byte more, even a zero, and for a byte less.
TEST(Digest, TheSameInAnyBlocksAndAnotherForAnyChange)
{
    const auto digest_of = [](const std::string& bytes, std::size_t block) {
        edit::digest d;
        feed(d, bytes, block);
        return d.value();
    };
    std::uint32_t seed = 3;
    for (std::size_t size : {0, 1, 7, 8, 31, 32, 33, 64, 100, 1000}) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes += static_cast<char>(seed >> 24);
        }
        const std::uint64_t whole = digest_of(bytes, bytes.size() + 1);
        for (std::size_t block : {1, 5, 8, 33})
            EXPECT_EQ(digest_of(bytes, block), whole) << size << " bytes in blocks of " << block;
        for (std::size_t i = 0; i < size; ++i) {
            std::string changed = bytes;
            changed[i] = static_cast<char>(changed[i] ^ (1 << (i % 8)));
            EXPECT_NE(digest_of(changed, 7), whole) << "byte " << i << " of " << size;
        }
        EXPECT_NE(digest_of(bytes + '\0', 7), whole) << size;
        if (size != 0) {
            EXPECT_NE(digest_of(bytes.substr(1), 7), whole) << size;
        }
    }
}

// The first line that is one of git's conflict markers; a field that only
// looks like one is none.
struct marker_case {
    const char* name;
    std::string bytes;
    std::size_t line;
};

CASE_TABLE(Markers, marker_case);

TEST_P(Markers, TheFirstMarkerLineIsFound)
{
    const marker_case& c = GetParam();
    for (std::size_t block = 1; block <= c.bytes.size() + 1; ++block) {
        edit::marker_finder f;
        feed(f, c.bytes, block);
        EXPECT_EQ(f.finish(), c.line) << "in blocks of " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Markers,
    ::testing::Values(
        marker_case{"Conflict", "ID\r\n<<<<<<< ours\r\nJOAN\r\n=======\r\nJILL\r\n>>>>>>> theirs\r\n", 2},
        marker_case{"Between", "ID\r\nJOAN\r\n=======\r\n", 3},
        marker_case{"TheirsWithoutLineEnd", "ID\r\n>>>>>>> theirs", 2},
        marker_case{"BaseAfterLf", "ID\n||||||| base\n", 2},
        marker_case{"MarkerAlone", "<<<<<<<\r\n", 1},
        marker_case{"None", "ID\r\nJOAN\r\n", 0},
        marker_case{"LookAlikes", "<<<<<< six\r\n<<<<<<<< eight\r\n======= x\r\n<<<<<<<x\r\n<<<<<<<\rx\r\n", 0},
        marker_case{"InsideALine", "A <<<<<<< inside\r\n\r\n", 0},
        marker_case{"EndedByCr", "A\r\n=======\r", 2},
        marker_case{"BehindAByteOrderMark", "\xef\xbb\xbf<<<<<<< ours\r\n", 1},
        marker_case{"ByteOrderMarkNotInFront", "\xef\xbb\xbf" "A\r\n\xef\xbb\xbf=======\r\n", 0},
        marker_case{"BeforeACtrlZ", "A\r\n=======\x1a", 2},
        marker_case{"BeforeCrAndCtrlZ", "A\r\n=======\r\x1a", 2},
        marker_case{"AfterACtrlZ", "A\x1a>>>>>>> theirs\r\n", 1},
        marker_case{"Empty", "", 0}),
    case_name);

} // namespace
