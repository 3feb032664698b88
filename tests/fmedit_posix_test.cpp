// fmedit on POSIX terms: a real editor, the shell that reads the editor's
// command, the permission bits of the record and of the text's folder, and
// a record in a folder that may not be written.
#include "fmedit.hpp"

#include <sys/stat.h>

namespace {

using namespace testing_support;

unsigned mode_of(const std::string& name)
{
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// vim with its defaults adds a final line end on save, and keeps the one
// it finds: either way the record comes back with one field changed.
TEST(RealEditor, VimWithItsDefaults)
{
    if (!exists("/usr/bin/vim"))
        GTEST_SKIP() << "vim is not installed";
    const struct {
        std::string before, after;
    } cases[] = {{"ID\xfe" "NAME\xfd" "ALIAS\xfe" "CITY", "ID\xfe" "NAME\xfd" "ALIAS\xfe" "NEW"},
                 {"ID\xfe" "NAME\xfd" "ALIAS\xfe" "CITY\xfe", "ID\xfe" "NAME\xfd" "ALIAS\xfe" "NEW\xfe"}};
    for (const auto& c : cases) {
        temp_dir dir;
        write_file(dir / "rec", c.before);
        start_options home;
        home.environment = {"HOME=" + dir.name()};
        outcome o = edit(dir, {dir / "rec"}, "vim -es -c '3s/.*/NEW/' -c wq", home);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "FMEDIT completed\r\n");
        EXPECT_EQ(read_file(dir / "rec"), c.after);
        EXPECT_TRUE(nothing_left(dir));
    }
}

// The command is read by the shell, as git reads it: VISUAL comes first,
// then EDITOR, then vi on the PATH; a command the shell cannot find fails.
TEST(Editor, ChosenAsGitChoosesIt)
{
    temp_dir dir;
    std::filesystem::create_directory(host_path(dir / "bin"));
    write_file(dir / "bin/vi", "#!/bin/sh\nprintf 'VI\\r\\n' > \"$1\"\n");
    std::filesystem::permissions(host_path(dir / "bin/vi"), std::filesystem::perms::owner_all);
    write_file(dir / "edited", "VISUAL\r\n");
    const struct {
        const char* name;
        std::vector<std::string> environment;
        std::string after;
    } cases[] = {
        {"VisualFirst", {"VISUAL=" + editor_command(dir, 0, true), "EDITOR=false"}, "VISUAL"},
        {"EmptyVisualIsUnset", {"VISUAL=", "EDITOR=printf 'EDITOR\\r\\n' >"}, "EDITOR"},
        {"ViLast", {"EDITOR", "PATH=" + (dir / "bin") + ":/usr/bin:/bin"}, "VI"},
    };
    for (const auto& c : cases) {
        write_file(dir / "rec", "A\xfe" "B");
        start_options how;
        how.environment = c.environment;
        outcome o = edit(dir, {dir / "rec"}, "false", how);
        EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
        EXPECT_EQ(read_file(dir / "rec"), c.after) << c.name;
    }
    write_file(dir / "rec", "A\xfe" "B");
    outcome o = edit(dir, {dir / "rec"}, "no-such-editor -x");
    EXPECT_EQ(o.status, 255);
    // The shell says what it could not find, and fmedit says the rest.
    EXPECT_NE(o.err.find("\r\n", o.err.find("\nEditor no-such-editor -x failed; record file ")), std::string::npos)
        << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B");
}

// The new record keeps the old one's permission bits; the text lies in a
// folder of its own that only its owner may enter, and is the owner's alone.
TEST(Permissions, TheRecordKeepsItsBitsAndTheTextIsPrivate)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B");
    ::chmod((dir / "rec").c_str(), 0640);
    write_file(dir / "edited", "A\r\nC\r\n");
    outcome o = edit(dir, {dir / "rec"}, editor_command(dir, 0, true));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "C");
    EXPECT_EQ(mode_of(dir / "rec"), 0640u);

    o = edit(dir, {dir / "rec"}, editor_command(dir, 1, false));
    const std::string text = kept_text(o.err);
    ASSERT_NE(text, "") << o.err;
    EXPECT_EQ(mode_of(host_path(text).parent_path().string()), 0700u);
    EXPECT_EQ(mode_of(text), 0600u);
}

// Through a symbolic link the file it names is edited, and the link stays.
TEST(Record, ThroughASymbolicLinkTheLinkStays)
{
    temp_dir dir;
    std::filesystem::create_directory(host_path(dir / "real"));
    write_file(dir / "real/rec", "A\xfe" "B");
    std::filesystem::create_symlink("real/rec", host_path(dir / "link"));
    write_file(dir / "edited", "A\r\nC\r\n");
    outcome o = edit(dir, {dir / "link"}, editor_command(dir, 0, true));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(std::filesystem::is_symlink(host_path(dir / "link")));
    EXPECT_EQ(read_file(dir / "real/rec"), "A\xfe" "C");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host_path(dir / "real")),
                            std::filesystem::directory_iterator()), 1);
}

// A record whose folder may not be written cannot be written anew beside
// itself: the old record stays whole, and the edit is kept.
TEST(Record, InAFolderThatMayNotBeWrittenKeepsTheEdit)
{
    temp_dir dir;
    const std::string folder = dir / "ro";
    std::filesystem::create_directory(host_path(folder));
    write_file(folder + "/rec", "ID\xfe" "CITY");
    ::chmod((folder + "/rec").c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    start_options ordinary;
    ordinary.as_ordinary_user = true;
    outcome o = edit(dir, {folder + "/rec"}, "sed -i s/CITY/TOWN/", ordinary);
    ::chmod(folder.c_str(), 0755);
    const std::string text = kept_text(o.err);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "Cannot write a new record file beside " + folder + "/rec; record file " + folder +
                         "/rec is unchanged, the edited text is kept in " + text + "\r\n");
    EXPECT_EQ(read_file(folder + "/rec"), "ID\xfe" "CITY");
    EXPECT_EQ(read_file(text), "ID\r\nTOWN\r\n");
}

} // namespace
