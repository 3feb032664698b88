// FMEDIT.COM on DOS terms: the text is named by the record's 8.3 name.
#include "fmedit.hpp"

namespace {

using namespace testing_support;

TEST(Text, IsNamedByTheRecordsEightThreeName)
{
    temp_dir dir;
    write_file(dir / "longname.dat", "A\xfe" "B\xfd" "C");
    write_file(dir / "edited", "A\r\nB\xfd" "D\r\n");
    outcome o = edit(dir, {dir / "longname.dat"}, editor_command(dir, 1, true));
    EXPECT_EQ(o.status, 255);
    const std::string text = kept_text(o.err);
    EXPECT_EQ(host_path(text).filename().u8string(), "longname.txt") << o.err;
    EXPECT_EQ(read_file(dir / "seen"), "A\r\nB\xfd" "C\r\n");
    EXPECT_EQ(read_file(text), "A\r\nB\xfd" "D\r\n");
    EXPECT_EQ(read_file(dir / "longname.dat"), "A\xfe" "B\xfd" "C");
}

// git does not run on DOS: fmedit is no filter of git's there, and says so.
TEST(Filter, IsNotOfferedOnDOS)
{
    temp_dir dir;
    outcome o = run(dir, fmedit, {"--filter"});
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "fmedit --filter is for git, which does not run on DOS\r\n");
    EXPECT_EQ(o.out, "");
}

// An editor that is no .COM, .EXE or .BAT file, as given or on the PATH,
// cannot be started, and leaves nothing: the command interpreter would say
// so and end with 0, as if an editor had run.  EDIT, the editor without
// VISUAL and EDITOR, is on no DOS this is tested on.
struct missing_editor {
    const char* name;
    const char* editor; // nullptr: EDITOR unset
    const char* shown;
};

CASE_TABLE(MissingEditor, missing_editor);

TEST_P(MissingEditor, LeavesNothing)
{
    const missing_editor& c = GetParam();
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B");
    start_options how;
    if (c.editor == nullptr)
        how.environment = {"EDITOR"};
    outcome o = edit(dir, {dir / "rec"}, c.editor != nullptr ? c.editor : "", how);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string("Cannot start editor ") + c.shown + "; record file " + (dir / "rec") +
                         " is unchanged\r\n");
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B");
    EXPECT_TRUE(nothing_left(dir));
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingEditor,
                         ::testing::Values(missing_editor{"Unset", nullptr, "EDIT"},
                                           missing_editor{"WrongName", "NOSUCH /X", "NOSUCH /X"},
                                           missing_editor{"WrongProgram", "NOSUCH.COM", "NOSUCH.COM"},
                                           missing_editor{"WrongBatchFile", "NOSUCH.BAT", "NOSUCH.BAT"},
                                           missing_editor{"NotInItsFolder", "NOSUCH\\EDLIN.COM", "NOSUCH\\EDLIN.COM"},
                                           missing_editor{"TheInterpretersOwn", "TYPE", "TYPE"}),
                         case_name);

} // namespace
