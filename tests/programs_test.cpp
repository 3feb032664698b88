// The two built programs, run as a user runs them: bytes in and out,
// messages, exit status, and what is left of the files after each failure.
#include "programs.hpp"

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testing_support;

// One row of the table below. The program is held by address, so building the table does not read
// the string it names; the string is read when a case runs. The two texts are std::string because
// plain_bytes() begins with a NUL byte, which a C string would take for the end.
struct conversion {
    const char* name;
    const std::string* program;
    std::string source;
    std::string dest;
};

CASE_TABLE(Conversion, conversion);

// Status, both output streams and both files are checked together, so a run that converts
// correctly but prints a stray message fails too. The source is read back last to show that the
// run left it alone.
TEST_P(Conversion, WritesTheMappedBytes)
{
    const conversion& c = GetParam();
    temp_dir dir;
    write_file(dir / "src", c.source);
    outcome o = run(dir, *c.program, {dir / "src", dir / "dst"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, completed(*c.program));
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(read_file(dir / "dst"), c.dest);
    EXPECT_EQ(read_file(dir / "src"), c.source);
}

// Every byte value that neither program maps.
std::string plain_bytes()
{
    std::string s;
    // The counter is an int because an unsigned char could not reach 256 and the loop would not
    // end. Of the 256 values four are skipped, which leaves 252 bytes in rising order, from 0x00
    // to 0xff.
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n' && b != 0x1a && b != 0xfe)
            s += static_cast<char>(b);
    return s;
}

// Literals are broken after an escape because \x takes as many hex digits as follow: "\xfeB" would
// be one escape, 0xfeb, and not a field mark and a B. In SplitLoneCr the CR of "A\rB" vanishes and
// gives "AB", while in SplitStopsAtCtrlZ the Ctrl-Z goes together with what follows it, so "C" and
// its mark are missing from the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, Conversion,
    ::testing::Values(
        conversion{"SplitFields", &fmsplit, "A\xfe" "B\xfe" "D", "A\r\nB\r\nD"},
        conversion{"SplitFinalMark", &fmsplit, "A\xfe" "B\xfe", "A\r\nB\r\n"},
        conversion{"SplitKeepsDosText", &fmsplit, "one\r\ntwo\r\n\r\nthree", "one\r\ntwo\r\n\r\nthree"},
        conversion{"SplitLfOnlyText", &fmsplit, "one\ntwo\n", "one\r\ntwo\r\n"},
        conversion{"SplitLoneCr", &fmsplit, "A\rB\xfe" "C", "AB\r\nC"},
        conversion{"SplitStopsAtCtrlZ", &fmsplit, "A\xfe" "B\x1a" "C\xfe", "A\r\nB"},
        conversion{"SplitPlainBytes", &fmsplit, plain_bytes(), plain_bytes()},
        conversion{"SplitEmpty", &fmsplit, "", ""},
        conversion{"JoinCrLf", &fmjoin, "A\r\nB\r\n", "A\xfe" "B\xfe"},
        conversion{"JoinLf", &fmjoin, "A\nB", "A\xfe" "B"},
        conversion{"JoinStopsAtCtrlZ", &fmjoin, "A\r\nB\x1a", "A\xfe" "B"},
        conversion{"JoinLoneCr", &fmjoin, "A\rB", "AB"},
        conversion{"JoinKeepsFieldMark", &fmjoin, "A\xfe" "B\r\nC", "A\xfe" "B\xfe" "C"},
        conversion{"JoinPlainBytes", &fmjoin, plain_bytes(), plain_bytes()},
        conversion{"JoinEmpty", &fmjoin, "", ""}),
    case_name);

TEST(RoundTrip, LargeRecordComesBackUnchanged)
{
    temp_dir dir;
    std::string record;
    // The record holds no CR, LF or Ctrl-Z, which would not survive the trip. An entry adds at
    // least nine bytes, so i stays below 22,223 and i * 7919 well inside an int.
    for (int i = 0; record.size() < 200000; ++i) {
        record += "value " + std::to_string(i * 7919 % 100003);
        // The test for 5 comes first: i = 15 gives a field mark, i = 3 gives 0xfd and i = 1 a
        // space.
        record += i % 5 == 0 ? '\xfe' : i % 3 == 0 ? '\xfd' : ' ';
        // The sum runs from 0x80 to 0xfd and starts again, so high bytes stand next to the
        // separators without adding a field mark of their own.
        record += static_cast<char>(0x80 + i % 0x7e);
    }
    write_file(dir / "rec", record);
    ASSERT_EQ(run(dir, fmsplit, {dir / "rec", dir / "txt"}).status, 0);
    ASSERT_EQ(run(dir, fmjoin, {dir / "txt", dir / "back"}).status, 0);
    EXPECT_EQ(read_file(dir / "back"), record);
}

TEST(Destination, LongerExistingFileIsCutToTheNewContent)
{
    temp_dir dir;
    write_file(dir / "src", "A\xfe" "B");
    // 3000 bytes are replaced by four. Comparing the whole file shows any of the old bytes left
    // behind the new ones.
    write_file(dir / "dst", std::string(3000, 'o'));
    ASSERT_EQ(run(dir, fmsplit, {dir / "src", dir / "dst"}).status, 0);
    EXPECT_EQ(read_file(dir / "dst"), "A\r\nB");
}

// Another program appends to the source, opening and closing it each time
// as a logger does, so that its size and times change between any two
// looks; named as the destination too, under either spelling, it is
// refused every time and keeps its bytes.
TEST(SameFile, RefusedWhileAnotherProgramAppendsToIt)
{
    temp_dir dir;
    write_file(dir / "log", sample);
    std::atomic<bool> stop{false};
    std::thread logger([&] {
        while (!stop) {
            std::ofstream out(host_path(dir / "log"), std::ios::binary | std::ios::app);
            out << "entry\xfe";
        }
    });
    const std::string spellings[] = {dir / "log", dir / "./log"};
    int runs_while_it_grew = 0;
    // The checks in this loop are EXPECT and not ASSERT: an ASSERT that failed would return while
    // the thread is still joinable, and destroying such a std::thread ends the whole test program.
    for (int i = 0; i < 5; ++i) {
        for (const std::string* program : {&fmsplit, &fmjoin}) {
            for (const std::string& dst : spellings) {
                const auto before = std::filesystem::file_size(host_path(dir / "log"));
                outcome o = run(dir, *program, {dir / "log", dst});
                // Adds 1 when the file grew between the two looks around this run. Of the 20 runs
                // at least one must count, or the test would have shown nothing about a file that
                // changes.
                runs_while_it_grew += std::filesystem::file_size(host_path(dir / "log")) > before;
                EXPECT_EQ(o.status, 255) << *program << " " << dst;
                EXPECT_EQ(o.err, same("", dst)) << *program;
            }
        }
    }
    stop = true;
    // The thread uses stop and dir by reference, so it has to end before they go out of scope, and
    // before the file is read below.
    logger.join();
    EXPECT_GT(runs_while_it_grew, 0) << "the other program never wrote while a run went on";
    // Only the start is compared, since the entries appended after the sample vary in number.
    EXPECT_EQ(read_file(dir / "log").substr(0, sample.size()), sample);
}

TEST(Devices, TheNullDeviceIsAnEmptySourceAndADestinationThatTakesAll)
{
    temp_dir dir;
    // Field marks alone: fmsplit turns them into 10,000 bytes and fmjoin passes 5000 on, so the
    // device is given real output to take.
    write_file(dir / "src", std::string(5000, '\xfe'));
    for (const std::string& nul : null_devices(dir)) {
        for (const std::string* program : {&fmsplit, &fmjoin}) {
            SCOPED_TRACE(*program + " with " + nul);
            outcome o = run(dir, *program, {dir / "src", nul});
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.out, completed(*program));
            EXPECT_EQ(o.err, "");
            // Written anew for each run, because the run before left the file empty and an empty
            // result would then prove nothing.
            write_file(dir / "dst", "old contents");
            o = run(dir, *program, {nul, dir / "dst"});
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.out, completed(*program));
            EXPECT_EQ(o.err, "");
            EXPECT_EQ(read_file(dir / "dst"), "");
        }
    }
}

TEST(Usage, WrongArgumentCountPrintsUsageAndTouchesNothing)
{
    const std::string notice =
        "\tfile1 is only read, never changed; file2 is created, or emptied\r\n"
        "\tif it exists. Exit status 0 when file2 is complete, 255 on any error.\r\n"
        "\tfmconvert " FMCONVERT_VERSION ", MIT licence; " FMCONVERT_GUIDE ".\r\n"
        "\r\n";
    const std::string split_usage =
        "\r\nUsage:\tfmsplit file1 file2\r\n"
        "\tSwap @FMs WITH CRLFs in an Advanced Revelation record stored as DOS file\r\n" + notice;
    const std::string join_usage =
        "\r\nUsage:\tfmjoin file1 file2\r\n"
        "\tSwap CRLFs with @FMs in an Advanced Revelation record stored as DOS file\r\n" + notice;

    temp_dir dir;
    write_file(dir / "a", "A\xfe");
    // Two arguments are the only valid count, so the lists hold none, one, three and four. Only
    // "a" exists beforehand, so a file "b" or "c" found afterwards was made by a run.
    const std::vector<std::vector<std::string>> arg_lists = {
        {}, {dir / "a"}, {dir / "a", dir / "b", dir / "c"}, {dir / "a", dir / "b", dir / "c", dir / "d"}};
    for (const auto& args : arg_lists) {
        for (const std::string* program : {&fmsplit, &fmjoin}) {
            outcome o = run(dir, *program, args);
            EXPECT_EQ(o.status, 255);
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, program == &fmsplit ? split_usage : join_usage);
        }
    }
    EXPECT_FALSE(exists(dir / "b"));
    EXPECT_FALSE(exists(dir / "c"));
    EXPECT_EQ(read_file(dir / "a"), "A\xfe");
    // No line of our own wraps in a console of 80 columns, its tab at 8:
    // only the description, the system's own words, takes all 80.
    for (std::size_t at = 0, end; (end = notice.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = notice.substr(at, end - at);
        const std::size_t tabs = line.find_first_not_of('\t');
        // A leading tab counts as eight columns and the other characters as one. The line on the
        // exit status has one tab and 69 characters: 8 + 70 - 1 = 77. The blank last line has no
        // character other than a tab to find, gives npos, and counts as 0.
        EXPECT_LE((tabs == std::string::npos ? 0 : tabs * 8 + line.size() - tabs), 79u) << line;
    }
}

// The failure exits that every host can provoke.
const failure failures[] = {
    {"MissingSource", "", [](const temp_dir& d) { return d / "missing"; }, dst_name, old_dest, false,
     open_source, failure::untouched},
    {"MissingSourceCreatesNoDest", "", [](const temp_dir& d) { return d / "missing"; }, dst_name, nothing,
     false, open_source, failure::absent},
    {"SourceIsDirectory", "", [](const temp_dir& d) { return d.name(); }, dst_name, nothing, false,
     open_source, failure::absent},
    {"DestInMissingFolder", sample, src_name, [](const temp_dir& d) { return d / "none/dst"; }, nothing,
     false, open_dest, failure::any},
    {"DestIsDirectory", sample, src_name, [](const temp_dir& d) { return d.name(); }, nothing,
     false, open_dest, failure::any},
    {"DestReadOnly", sample, src_name, dst_name,
     [](const temp_dir& d) {
         old_dest(d);
         set_read_only(d / "dst", true);
     },
     true, open_dest, failure::untouched},
    {"SameName", sample, src_name, src_name, nothing, false, same, failure::any},
    {"SameFileOtherSpelling", sample, src_name,
     [](const temp_dir& d) { return d / "./../" + d.path().filename().u8string() + "/src"; }, nothing, false, same,
     failure::any},
};

// The files for single platforms add rows to this same test through their own
// INSTANTIATE_TEST_SUITE_P, under other prefixes. A change here therefore applies to their rows as
// well.
TEST_P(Failure, ReportsAndKeepsTheSource)
{
    const failure& f = GetParam();
    for (const std::string* program : {&fmsplit, &fmjoin}) {
        // A new folder for each program, since prepare may leave links, changed permissions or a
        // destination behind.
        temp_dir dir;
        std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
        write_file(dir / "src", f.source_bytes);
        // Runs after the source is written, because a row may link to that file or change its
        // permissions, and before the paths and the old destination are read.
        f.prepare(dir);
        const std::string src = f.source(dir);
        const std::string dst = f.dest(dir);
        // Looks at "dst" in the folder, not at the path the row names. Rows whose destination lies
        // elsewhere use failure::any, and this value is compared only for failure::untouched.
        const std::string before = read_file(dir / "dst");

        start_options how;
        how.as_ordinary_user = f.as_ordinary_user;
        outcome o = run(dir, *program, {src, dst}, how);
        EXPECT_EQ(o.status, 255) << *program;
        EXPECT_EQ(o.out, "") << *program;
        EXPECT_EQ(o.err, f.message(src, dst)) << *program;
        // Undoes what prepare did to the permissions; a source left at mode 0200 could not be read
        // back below.
        std::filesystem::permissions(host_path(dir / "src"), std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::owner_write);
        if (exists(dir / "dst"))
            set_read_only(dir / "dst", false);
        EXPECT_EQ(read_file(dir / "src"), f.source_bytes) << *program;
        if (f.dest_after == failure::absent) {
            EXPECT_FALSE(exists(dir / "dst")) << *program;
        } else if (f.dest_after == failure::untouched) {
            EXPECT_EQ(read_file(dir / "dst"), before) << *program;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Everywhere, Failure, ::testing::ValuesIn(failures),
                         case_name);

} // namespace
