// The text-mode streams over real files: the input and output rules at block
// edges, the end-of-input latch, and the state bits after each failure.
#include "textstream/fstream.hpp"

#include "cases.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using textstream::ifstream;
using textstream::ios;
using textstream::ofstream;
using namespace testing_support;

std::string repeat(std::size_t n, char c)
{
    return std::string(n, c);
}

// Reads the whole stream with get, as the converters do.
std::string drain(ifstream& in)
{
    std::string got;
    char c = 0;
    // The loop stops at the first get that fails, so the stream comes back with its failure bits
    // set, and a caller that wants to read on has to clear them first.
    while (in.get(c))
        got += c;
    return got;
}

struct input_case {
    const char* name;
    std::string file;
    std::string delivered;
};

CASE_TABLE(InputRules, input_case);

TEST_P(InputRules, DeliversWhatTheRulesGive)
{
    temp_dir dir;
    write_file(dir / "in", GetParam().file);
    ifstream in;
    in.open((dir / "in").c_str());
    ASSERT_TRUE(in);
    EXPECT_EQ(drain(in), GetParam().delivered);
    // Equality, not a bit test: a plain end of input sets these two bits, and a read error would
    // show as badbit besides them.
    EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit);
}

// One byte short of 512: in x511 + "\r\nB" the CR is byte 512 and the LF byte 513, so the pair
// falls on both sides of a 512-byte edge.
const std::string x511 = repeat(511, 'x');

// The 1024 CRs fill two whole blocks of 512 that deliver nothing, and "Z" must still come: a block
// left empty by the rules is not the end of the input. Literals such as "\x1a" "D" are split
// because a hex escape would otherwise take the D as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputRules,
    ::testing::Values(
        input_case{"Empty", "", ""},
        input_case{"CrLfBecomesLf", "A\r\nB", "A\nB"},
        input_case{"LoneCrDropped", "A\rB", "AB"},
        input_case{"CrCrLf", "A\r\r\nB", "A\nB"},
        input_case{"CtrlZEndsInput", "AB\x1a" "D", "AB"},
        input_case{"CtrlZFirst", "\x1a" "ABC", ""},
        input_case{"OnlyCrs", repeat(1500, '\r'), ""},
        input_case{"BlocksOfCrsThenData", repeat(1024, '\r') + "Z\r\nY", "Z\nY"},
        input_case{"CrLfAcrossBlockEdge", x511 + "\r\nB", x511 + "\nB"},
        input_case{"CrThenCtrlZAcrossBlockEdge", x511 + "\r\x1a" "B", x511},
        input_case{"CtrlZAfterFirstBlock", repeat(700, 'y') + "\x1a" + repeat(700, 'z'), repeat(700, 'y')},
        input_case{"FinalCrDropped", "AB\r", "AB"},
        input_case{"OtherBytesPass", std::string("\0\xfe\xff\n\x7f\x1b", 6), std::string("\0\xfe\xff\n\x7f\x1b", 6)},
        input_case{"LongText", repeat(5000, 'q') + "\r\n" + repeat(3000, 'r'), repeat(5000, 'q') + "\n" + repeat(3000, 'r')}),
    case_name);

TEST(InputLatch, CtrlZStaysTheEndAndLeavesThePositionOnTheMark)
{
    temp_dir dir;
    write_file(dir / "in", "AB\x1a" "CD\x1a" "E");
    ifstream in;
    in.open((dir / "in").c_str());
    EXPECT_EQ(drain(in), "AB");
    // This drops the state bits alone; the get below must fail again and set both anew, rather
    // than go on to "CD".
    in.clear();
    char c = 0;
    EXPECT_FALSE(in.get(c));
    EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit);

    // Reads from the handle, past the stream's own buffer, to see where the file position is. Of
    // the 7 bytes, the 5 from offset 2 on must be left, the first Ctrl-Z among them.
    char rest[8];
    long n = host::read(in.rdbuf()->handle(), rest, sizeof rest);
    // A failed read gives a negative n, which is taken as 0 so that the comparison fails instead
    // of building a string of a huge size.
    EXPECT_EQ(std::string(rest, n > 0 ? static_cast<std::size_t>(n) : 0), "\x1a" "CD\x1a" "E");
}

TEST(Open, MissingFileOrFolderFailsAndCreatesNothing)
{
    temp_dir dir;
    for (const std::string& name : {dir / "missing", dir / "no/such/file"}) {
        ifstream in;
        in.open(name.c_str(), ios::nocreate);
        // A file that cannot be opened gives badbit alone, while a second open on an open stream
        // gives failbit.
        EXPECT_EQ(in.rdstate(), ios::badbit) << name;
        EXPECT_FALSE(in.is_open());
        EXPECT_FALSE(exists(name));
    }
}

TEST(Open, DirectoryIsNoSourceAndNoDestination)
{
    temp_dir dir;
    ifstream in;
    in.open(dir.name().c_str());
    EXPECT_TRUE(!in);
    ofstream out;
    out.open(dir.name().c_str());
    EXPECT_TRUE(!out);
}

TEST(Open, OpeningAnOpenStreamFailsAndKeepsItOpen)
{
    temp_dir dir;
    write_file(dir / "a", "A");
    write_file(dir / "b", "B");
    ifstream in;
    in.open((dir / "a").c_str());
    in.open((dir / "b").c_str());
    EXPECT_EQ(in.rdstate(), ios::failbit);
    // The refused open left failbit behind. Once it is cleared, "A" rather than "B" shows that the
    // first file is still attached and unread.
    in.clear();
    EXPECT_EQ(drain(in), "A");
}

TEST(Close, ClosedStreamFailsToClose)
{
    ofstream out;
    out.close();
    EXPECT_EQ(out.rdstate(), ios::failbit);
}

struct output_case {
    const char* name;
    std::string put;
    std::string stored;
};

CASE_TABLE(OutputRules, output_case);

TEST_P(OutputRules, StoresWhatTheRulesGive)
{
    temp_dir dir;
    ofstream out;
    out.open((dir / "out").c_str());
    ASSERT_TRUE(out);
    for (char c : GetParam().put)
        out.put(c);
    // Bytes may still wait in the buffer here, so a failed write may show only at close; the state
    // is therefore checked again after it, before the file is read.
    EXPECT_TRUE(out);
    out.close();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(read_file(dir / "out"), GetParam().stored);
}

std::string crlfs(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += "\r\n";
    return s;
}

// In LfAtEndOfStage the LF is character 512, but its CR LF makes 513 bytes, so the pair crosses
// the edge. The 1300 LFs grow to 2600 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputRules,
    ::testing::Values(
        output_case{"NothingAddedAtClose", "", ""},
        output_case{"LfBecomesCrLf", "A\nB\n", "A\r\nB\r\n"},
        output_case{"CrStaysCr", "A\r\nB", "A\r\r\nB"},
        output_case{"OtherBytesPass", std::string("\0\xfe\xff\x1a", 4), std::string("\0\xfe\xff\x1a", 4)},
        output_case{"LfAtEndOfStage", x511 + "\n" + "B", x511 + "\r\nB"},
        output_case{"OnlyLfs", std::string(1300, '\n'), crlfs(1300)},
        output_case{"FullBuffers", repeat(512, 'a') + repeat(512, 'b') + "c", repeat(512, 'a') + repeat(512, 'b') + "c"}),
    case_name);


TEST(OutputOpen, EmptiesALongerFile)
{
    temp_dir dir;
    write_file(dir / "old", repeat(2000, 'o'));
    ofstream out;
    out.open((dir / "old").c_str());
    out.put('n');
    out.close();
    EXPECT_EQ(read_file(dir / "old"), "n");
}

// The open handles are compared, whatever the names: the file an input
// stream reads is neither cut nor written, and any other file opens as
// usual.
TEST(OutputOpen, TheFileAnInputStreamReadsIsLeftWhole)
{
    temp_dir dir;
    write_file(dir / "a", "kept");
    write_file(dir / "b", "old");
    ifstream in;
    in.open((dir / "a").c_str());
    ofstream same;
    EXPECT_FALSE(same.open_apart(in, (dir / "a").c_str()));
    EXPECT_FALSE(same.is_open());
    EXPECT_EQ(same.rdstate(), ios::badbit);
    EXPECT_EQ(read_file(dir / "a"), "kept");
    ofstream other;
    // Nothing is put to this stream, so the empty file found below shows that the open itself cut
    // "old".
    EXPECT_TRUE(other.open_apart(in, (dir / "b").c_str()));
    EXPECT_EQ(other.rdstate(), ios::goodbit);
    other.close();
    EXPECT_EQ(read_file(dir / "b"), "");
}

// Root may write any file: the open is made as an ordinary user.
TEST(OutputOpen, ReadOnlyFileIsRefusedAndKeptAsItWas)
{
    temp_dir dir;
    write_file(dir / "ro", "kept");
    set_read_only(dir / "ro", true);
    const int state = as_ordinary_user(
        [](const std::string& name) {
            ofstream out;
            out.open(name.c_str());
            return out.rdstate();
        },
        dir / "ro");
    // Given back before the checks, so that the file is writable again when the folder is removed,
    // whatever they find.
    set_read_only(dir / "ro", false);
    EXPECT_EQ(state, ios::badbit);
    EXPECT_EQ(read_file(dir / "ro"), "kept");
}

} // namespace
