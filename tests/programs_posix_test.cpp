// The programs on what only a POSIX system provokes on demand: a file the
// user may not read, a symbolic link, a full device, a read that fails, a
// file size limit, standard output named as the destination, and the
// permission of a created file.
#include "programs.hpp"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace testing_support;

const failure posix_failures[] = {
    hard_link,
    {"SourceUnreadable", sample, src_name, dst_name,
     [](const temp_dir& d) { ::chmod((d / "src").c_str(), 0200); }, true, open_source, failure::absent},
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

INSTANTIATE_TEST_SUITE_P(Posix, Failure, ::testing::ValuesIn(posix_failures),
                         case_name);

TEST(Destination, NewFilesAreOwnerOnly)
{
    temp_dir dir;
    write_file(dir / "src", "A\xfe" "B");
    ASSERT_EQ(run(dir, fmjoin, {dir / "src", dir / "new"}).status, 0);
    struct stat st;
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(WriteError, DestinationKeepsWhatReachedTheDisk)
{
    // A file size limit makes the file system refuse bytes past it, as a
    // full disk does.
    temp_dir dir;
    std::string record;
    for (int i = 0; record.size() < 3000; ++i)
        record += "field " + std::to_string(i) + "\xfe";
    write_file(dir / "src", record);
    start_options limited;
    limited.file_size = 1000;
    outcome o = run(dir, fmsplit, {dir / "src", dir / "dst"}, limited);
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

CASE_TABLE(StandardOutputAsDest, to_stdout);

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

    start_options how;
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
                         case_name);

} // namespace

namespace testing_support {

std::vector<std::string> null_devices(const temp_dir&)
{
    return {"/dev/null"};
}

} // namespace testing_support
