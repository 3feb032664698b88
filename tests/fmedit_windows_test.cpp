// fmedit on Windows terms: an editor that cannot be started.
#include "fmedit.hpp"

#include <windows.h>

#include <cstdlib>

namespace {

using namespace testing_support;

TEST(Editor, ThatCannotBeStartedLeavesNothing)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B");
    outcome o = edit(dir, {dir / "rec"}, "no-such-editor.exe /x");
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "Cannot start editor no-such-editor.exe /x; record file " + (dir / "rec") + " is unchanged\r\n");
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B");
    EXPECT_TRUE(nothing_left(dir));
}

// The text's folder is held while the editor runs: an editor that would
// move it away cannot, and its edit is put in place.
TEST(Editor, CannotMoveTheTextsFolder)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B");
    write_file(dir / "ed.bat", "@echo off\r\nfor %%I in (%1) do set D=%%~dpI\r\n"
                               "move \"%D:~0,-1%\" \"%D:~0,-1%.moved\"\r\nif exist \"%D:~0,-1%.moved\" exit 7\r\n"
                               "echo C>> %1\r\nexit 0\r\n");
    outcome o = edit(dir, {dir / "rec"}, "cmd /c call " + command_word(dir / "ed.bat"));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B\xfe" "C");
    EXPECT_TRUE(nothing_left(dir));
}

// The command that a kept edit's message names runs as it stands in cmd,
// whatever the record's name holds of what cmd takes for something else
// (here from a batch file, which takes them as the prompt does but for %).
TEST(Resume, TheNamedCommandRunsInCmd)
{
    temp_dir dir;
    const std::string record = dir / "a & b (1) ^x;y.rec";
    write_file(record, "ID\xfe" "A");
    write_file(dir / "edited", "ID\r\nB\x1a\r\n");
    outcome o = edit(dir, {record}, editor_command(dir, 0, true));
    ASSERT_EQ(o.status, 255) << o.err;
    const std::string mark = "; to finish it: ";
    const std::size_t at = o.err.find(mark);
    ASSERT_NE(at, std::string::npos) << o.err;
    const std::string command = o.err.substr(at + mark.size(), o.err.size() - at - mark.size() - 2);
    write_file(dir / "finish.bat", "@echo off\r\n" + command + "\r\n");
    write_file(dir / "edited", "ID\r\nB\r\n");
    const std::string programs = host_path(host_program(fmedit)).parent_path().u8string();
    const char* path = std::getenv("PATH");
    start_options how;
    how.environment = {"PATH=" + programs + ";" + (path != nullptr ? path : "")};
    o = run(dir, "cmd", {"/c", "call", dir / "finish.bat"}, edit_options(dir, editor_command(dir, 0, true), how));
    EXPECT_EQ(o.status, 0) << command << ": " << o.err;
    EXPECT_EQ(read_file(record), "ID\xfe" "B");
}

} // namespace

namespace {

// The record put in place of the old one, however it is named or held:
// by a relative name; with a second name (a hard link), which shows the
// edit too; held open by another program that shares no deletion, which
// leaves nothing beside it.
struct placed_case {
    const char* name;
    bool relative, link, held;
};

CASE_TABLE(PutInPlace, placed_case);

TEST_P(PutInPlace, HoweverTheRecordIsNamedOrHeld)
{
    const placed_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B\xfd" "C");
    write_file(dir / "edited", "A\r\nB\xfd" "D\r\n");
    if (c.link) {
        ASSERT_NE(::CreateHardLinkW((dir.path() / "link").c_str(), (dir.path() / "rec").c_str(), nullptr), 0);
    }
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.held)
        held = ::CreateFileW((dir.path() / "rec").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const long files = count_in(dir.name());
    start_options how;
    if (c.relative)
        how.folder = dir.name();
    outcome o = edit(dir, {c.relative ? std::string("rec") : dir / "rec"}, editor_command(dir, 0, true), how);
    if (held != INVALID_HANDLE_VALUE)
        ::CloseHandle(held);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B\xfd" "D");
    if (c.link) {
        EXPECT_EQ(read_file(dir / "link"), "A\xfe" "B\xfd" "D");
    }
    EXPECT_EQ(count_in(dir.name()), files + 2) << "the folder for temporary files and the editor's copy alone";
    EXPECT_TRUE(nothing_left(dir));
}

INSTANTIATE_TEST_SUITE_P(Cases, PutInPlace,
                         ::testing::Values(placed_case{"RelativeName", true, false, false},
                                           placed_case{"HardLink", false, true, false},
                                           placed_case{"HeldWithoutDeleteSharing", false, false, true}),
                         case_name);

} // namespace
