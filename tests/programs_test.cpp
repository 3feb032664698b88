// The two built programs, run as a user runs them: bytes in and out,
// messages, exit status, and what is left of the files after each failure.
#include "support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace testing_support;

const std::string fmsplit = FMSPLIT_PATH;
const std::string fmjoin = FMJOIN_PATH;

constexpr uid_t nobody = 65534;

struct outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs a program with its standard output and error sent to files.
struct limits {
    bool as_nobody = false;       // access rights hold even when the tests run as root
    rlim_t file_size = RLIM_INFINITY; // writes past it fail as on a full disk
    int output = -1;                  // standard output, in place of a file
};

outcome run(const temp_dir& dir, const std::string& program, const std::vector<std::string>& args,
            limits how = {})
{
    const std::string out = dir / ".stdout";
    const std::string err = dir / ".stderr";
    // The build folder may be closed to an ordinary user: such a run starts
    // a copy of the program in the test's folder, which that user may enter.
    std::string path = program;
    if (how.as_nobody) {
        path = dir / ".program";
        std::filesystem::copy_file(program, path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        int in_fd = ::open("/dev/null", O_RDONLY);
        int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (how.output >= 0)
            out_fd = how.output;
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
            ::dup2(err_fd, 2) < 0)
            ::_exit(120);
        if (how.as_nobody && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(121);
        if (how.file_size != RLIM_INFINITY) {
            // The signal is left at its default, as a user's shell leaves it.
            struct rlimit limit = {how.file_size, how.file_size};
            ::signal(SIGXFSZ, SIG_DFL);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(123);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(122);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome o{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    return o;
}

std::string completed(const std::string& program)
{
    return program == fmsplit ? "FMSPLIT completed\r\n" : "FMJOIN completed\r\n";
}

struct conversion {
    const char* name;
    const std::string* program;
    std::string source;
    std::string dest;
};

void PrintTo(const conversion& c, std::ostream* os)
{
    *os << c.name;
}

class Conversion : public ::testing::TestWithParam<conversion> {};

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
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n' && b != 0x1a && b != 0xfe)
            s += static_cast<char>(b);
    return s;
}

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
    [](const auto& param) { return std::string(param.param.name); });

TEST(RoundTrip, LargeRecordComesBackUnchanged)
{
    temp_dir dir;
    std::string record;
    for (int i = 0; record.size() < 200000; ++i) {
        record += "value " + std::to_string(i * 7919 % 100003);
        record += i % 5 == 0 ? '\xfe' : i % 3 == 0 ? '\xfd' : ' ';
        record += static_cast<char>(0x80 + i % 0x7e);
    }
    write_file(dir / "rec", record);
    ASSERT_EQ(run(dir, fmsplit, {dir / "rec", dir / "txt"}).status, 0);
    ASSERT_EQ(run(dir, fmjoin, {dir / "txt", dir / "back"}).status, 0);
    EXPECT_EQ(read_file(dir / "back"), record);
}

TEST(Destination, LongerExistingFileIsCutToTheNewContentAndNewFilesAreOwnerOnly)
{
    temp_dir dir;
    write_file(dir / "src", "A\xfe" "B");
    write_file(dir / "dst", std::string(3000, 'o'));
    ASSERT_EQ(run(dir, fmsplit, {dir / "src", dir / "dst"}).status, 0);
    EXPECT_EQ(read_file(dir / "dst"), "A\r\nB");

    ASSERT_EQ(run(dir, fmjoin, {dir / "src", dir / "new"}).status, 0);
    struct stat st;
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(Usage, WrongArgumentCountPrintsUsageAndTouchesNothing)
{
    const std::string notice =
        "\tfile1 is only read, never changed; file2 is created, or emptied if it exists.\r\n"
        "\tExit status 0 when file2 is complete, 255 on any error.\r\n"
        "\r\n";
    const std::string split_usage =
        "\r\nUsage:\tfmsplit file1 file2\r\n"
        "\tSwap @FMs WITH CRLFs in an Advanced Revelation record stored as DOS file\r\n" + notice;
    const std::string join_usage =
        "\r\nUsage:\tfmjoin file1 file2\r\n"
        "\tSwap CRLFs with @FMs in an Advanced Revelation record stored as DOS file\r\n" + notice;

    temp_dir dir;
    write_file(dir / "a", "A\xfe");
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
}

// A failure exit: the message, status 255, no completion message, the
// source byte for byte as it was, and the destination as the case says.
struct failure {
    const char* name;
    std::string source_bytes;                                    // written to dir/src
    std::string (*source)(const temp_dir&);                      // the first argument
    std::string (*dest)(const temp_dir&);                        // the second argument
    void (*prepare)(const temp_dir&);                            // further set-up
    bool as_nobody;                                              // needs access rights to hold
    std::string (*message)(const std::string& src, const std::string& dst);
    enum { absent, untouched, any } dest_after;
};

std::string src_name(const temp_dir& d) { return d / "src"; }
std::string dst_name(const temp_dir& d) { return d / "dst"; }
void nothing(const temp_dir&) {}
void old_dest(const temp_dir& d) { write_file(d / "dst", "old contents"); }

std::string open_source(const std::string& s, const std::string&)
{
    return "Cannot open source file " + s + " for input\r\n";
}
std::string open_dest(const std::string&, const std::string& d)
{
    return "Cannot open destination file " + d + " for output\r\n";
}
std::string same(const std::string&, const std::string& d)
{
    return "Destination file " + d + " is the source file\r\n";
}
std::string write_error(const std::string&, const std::string& d)
{
    return "Cannot write destination file " + d + "\r\n";
}
std::string read_error(const std::string& s, const std::string&)
{
    return "Cannot read source file " + s + "\r\n";
}

const std::string sample = "ID\xfe" "NAME\xfd" "ALIAS\xfe" "CITY";

const failure failures[] = {
    {"MissingSource", "", [](const temp_dir& d) { return d / "missing"; }, dst_name, old_dest, false,
     open_source, failure::untouched},
    {"MissingSourceCreatesNoDest", "", [](const temp_dir& d) { return d / "missing"; }, dst_name, nothing,
     false, open_source, failure::absent},
    {"SourceIsDirectory", "", [](const temp_dir& d) { return d.path().string(); }, dst_name, nothing, false,
     open_source, failure::absent},
    {"SourceUnreadable", sample, src_name, dst_name,
     [](const temp_dir& d) { ::chmod((d / "src").c_str(), 0200); }, true, open_source, failure::absent},
    {"DestInMissingFolder", sample, src_name, [](const temp_dir& d) { return d / "none/dst"; }, nothing,
     false, open_dest, failure::any},
    {"DestIsDirectory", sample, src_name, [](const temp_dir& d) { return d.path().string(); }, nothing,
     false, open_dest, failure::any},
    {"DestReadOnly", sample, src_name, dst_name,
     [](const temp_dir& d) {
         old_dest(d);
         ::chmod((d / "dst").c_str(), 0444);
     },
     true, open_dest, failure::untouched},
    {"SameName", sample, src_name, src_name, nothing, false, same, failure::any},
    {"SameFileOtherSpelling", sample, src_name, [](const temp_dir& d) { return d / "./../" + d.path().filename().string() + "/src"; },
     nothing, false, same, failure::any},
    {"SameFileHardLink", sample, src_name, dst_name,
     [](const temp_dir& d) { ASSERT_EQ(::link((d / "src").c_str(), (d / "dst").c_str()), 0); }, false, same,
     failure::any},
    {"SameFileSymlink", sample, src_name, dst_name,
     [](const temp_dir& d) { ASSERT_EQ(::symlink((d / "src").c_str(), (d / "dst").c_str()), 0); }, false,
     same, failure::any},
    {"FullDeviceAtClose", sample, src_name, [](const temp_dir&) { return std::string("/dev/full"); }, nothing,
     false, write_error, failure::any},
    {"FullDeviceWhileCopying", std::string(5000, '\xfe'), src_name,
     [](const temp_dir&) { return std::string("/dev/full"); }, nothing, false, write_error, failure::any},
    {"ReadError", "", [](const temp_dir&) { return std::string("/proc/self/mem"); }, dst_name, nothing, false,
     read_error, failure::any},
};

void PrintTo(const failure& c, std::ostream* os)
{
    *os << c.name;
}

class Failure : public ::testing::TestWithParam<failure> {};

TEST_P(Failure, ReportsAndKeepsTheSource)
{
    const failure& f = GetParam();
    for (const std::string* program : {&fmsplit, &fmjoin}) {
        temp_dir dir;
        ::chmod(dir.path().c_str(), 0777);
        write_file(dir / "src", f.source_bytes);
        f.prepare(dir);
        const std::string src = f.source(dir);
        const std::string dst = f.dest(dir);
        const std::string before = read_file(dir / "dst");

        outcome o = run(dir, *program, {src, dst}, {f.as_nobody && ::geteuid() == 0});
        EXPECT_EQ(o.status, 255) << *program;
        EXPECT_EQ(o.out, "") << *program;
        EXPECT_EQ(o.err, f.message(src, dst)) << *program;
        ::chmod((dir / "src").c_str(), 0600);
        EXPECT_EQ(read_file(dir / "src"), f.source_bytes) << *program;
        if (f.dest_after == failure::absent) {
            EXPECT_FALSE(exists(dir / "dst")) << *program;
        } else if (f.dest_after == failure::untouched) {
            EXPECT_EQ(read_file(dir / "dst"), before) << *program;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Failure, ::testing::ValuesIn(failures),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(WriteError, DestinationKeepsWhatReachedTheDisk)
{
    // A file size limit makes the file system refuse bytes past it, as a
    // full disk does.
    temp_dir dir;
    std::string record;
    for (int i = 0; record.size() < 3000; ++i)
        record += "field " + std::to_string(i) + "\xfe";
    write_file(dir / "src", record);
    outcome o = run(dir, fmsplit, {dir / "src", dir / "dst"}, {false, 1000});
    EXPECT_NE(o.status, -1) << "ended by a signal";
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, write_error("", dir / "dst"));

    write_file(dir / "src", record);
    ASSERT_EQ(run(dir, fmsplit, {dir / "src", dir / "full"}).status, 0);
    const std::string stored = read_file(dir / "dst");
    EXPECT_EQ(stored.size(), 1000u);
    EXPECT_EQ(stored, read_file(dir / "full").substr(0, 1000));
}

// Standard output named as the destination: where it reaches a file or a
// pipe, the completion message would land among the converted bytes, so it
// is left out; a terminal still shows it.
enum class channel { truncated_file, appended_file, pipe, terminal };

struct to_stdout {
    const char* name;
    channel kind;
};

void PrintTo(const to_stdout& c, std::ostream* os)
{
    *os << c.name;
}

class StandardOutputAsDest : public ::testing::TestWithParam<to_stdout> {};

std::string read_all(int fd)
{
    std::string got;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return got;
        got.append(buf, static_cast<std::size_t>(n));
    }
}

TEST_P(StandardOutputAsDest, HoldsExactlyTheConvertedBytes)
{
    const channel kind = GetParam().kind;
    temp_dir dir;
    write_file(dir / "src", "A\xfe" "B\xfe" "C");
    const std::string converted = "A\r\nB\r\nC";
    int out = -1;
    int other_end = -1;
    if (kind == channel::truncated_file || kind == channel::appended_file) {
        write_file(dir / "out", "old bytes of the file");
        out = ::open((dir / "out").c_str(), O_WRONLY | (kind == channel::appended_file ? O_APPEND : O_TRUNC));
    } else if (kind == channel::pipe) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        other_end = ends[0];
        out = ends[1];
    } else {
        other_end = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(other_end, 0);
        ASSERT_EQ(::grantpt(other_end), 0);
        ASSERT_EQ(::unlockpt(other_end), 0);
        out = ::open(::ptsname(other_end), O_RDWR | O_NOCTTY);
        struct termios raw;
        ASSERT_EQ(::tcgetattr(out, &raw), 0);
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(out, TCSANOW, &raw), 0);
    }
    ASSERT_GE(out, 0);

    limits how;
    how.output = out;
    outcome o = run(dir, fmsplit, {dir / "src", "/dev/stdout"}, how);
    ::close(out);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    if (kind == channel::truncated_file || kind == channel::appended_file) {
        EXPECT_EQ(read_file(dir / "out"), converted);
    } else if (kind == channel::pipe) {
        EXPECT_EQ(read_all(other_end), converted);
    } else {
        EXPECT_EQ(read_all(other_end), converted + "FMSPLIT completed\r\n");
    }
    if (other_end >= 0)
        ::close(other_end);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardOutputAsDest,
                         ::testing::Values(to_stdout{"TruncatedFile", channel::truncated_file},
                                           to_stdout{"AppendedFile", channel::appended_file},
                                           to_stdout{"Pipe", channel::pipe},
                                           to_stdout{"Terminal", channel::terminal}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
