// The programs on Windows terms: other spellings of one name, names outside
// the ANSI code page, the NUL device, long names, and the exit status as a
// batch file sees it.
#include "programs.hpp"

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// The folder's own name with forward slashes for separators.
std::string slashed(const temp_dir& d)
{
    std::string name = d.name();
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

const failure windows_failures[] = {
    hard_link,
    {"SameFileCaseChange", sample, src_name, [](const temp_dir& d) { return d / "SRC"; }, nothing, false, same,
     failure::any},
    {"SameFileSlashesAndTrailingDot", sample, src_name,
     [](const temp_dir& d) { return slashed(d) + "/src."; }, nothing, false, same, failure::any},
    {"SameFileTrailingSpace", sample, src_name, [](const temp_dir& d) { return d / "src "; }, nothing, false,
     same, failure::any},
    {"SameFileThroughParent", sample, src_name, [](const temp_dir& d) { return d / "sub\\..\\src"; },
     nothing, false, same, failure::any},
    {"MissingSourceOutsideTheCodePage", "", [](const temp_dir& d) { return d / "d\xc3\xa9 j\xc3\xa0 \xe2\x82\xac missing.txt"; },
     dst_name, nothing, false, open_source, failure::absent},
};

INSTANTIATE_TEST_SUITE_P(Windows, Failure, ::testing::ValuesIn(windows_failures),
                         case_name);

TEST(Names, OutsideTheCodePageConvert)
{
    temp_dir dir;
    const std::string src = dir / "d\xc3\xa9 j\xc3\xa0 \xe2\x82\xac.rec";
    const std::string dst = dir / "d\xc3\xa9 j\xc3\xa0 \xe2\x82\xac.txt";
    write_file(src, "A\xfe" "B");
    outcome o = run(dir, fmsplit, {src, dst});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, completed(fmsplit));
    EXPECT_EQ(read_file(dst), "A\r\nB");
}

// A folder below dir whose full name is longer than MAX_PATH, made through
// the prefix that lifts the limit; its name relative to dir in rel.
std::filesystem::path deep_folder(const temp_dir& dir, std::string& rel)
{
    std::filesystem::path deep = dir.path();
    while (deep.u8string().size() < 300) {
        deep /= std::string(40, 'f');
        rel += std::string(40, 'f') + "\\";
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(L"\\\\?\\" + deep.wstring()), ec);
    EXPECT_FALSE(ec) << ec.message();
    return deep;
}

// Names whose full path is longer than MAX_PATH, absolute or relative: a
// relative name, short or not, is as long as the full path it names.
TEST(Names, LongerThanMaxPath)
{
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        temp_dir dir;
        std::string rel;
        const std::filesystem::path deep = deep_folder(dir, rel);
        write_file("\\\\?\\" + (deep / "rec").u8string(), "A\xfe" "B");
        start_options inside;
        inside.folder = dir.name();
        const std::string folder = relative ? rel : (deep / "").u8string();
        outcome o = run(dir, fmsplit, {folder + "rec", folder + "txt"}, inside);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(read_file("\\\\?\\" + (deep / "txt").u8string()), "A\r\nB");
    }
}

// A relative name whose full path passes the system's limit of 32,767
// characters fails to open, as file1 and as file2.  From a folder of 200
// c's, a path cut short at the limit names the file of 119 c's beside that
// folder, which holds a record: it is neither read nor written.
TEST(Names, PastTheSystemLimitFailToOpen)
{
    temp_dir dir;
    const std::string folder = dir / std::string(200, 'c');
    std::filesystem::create_directory(host_path(folder));
    write_file(dir / std::string(119, 'c'), "A\xfe" "B");
    write_file(dir / "src", "A\xfe" "B");
    const std::string rel = long_relative_name(32686);
    start_options inside;
    inside.folder = folder;
    for (const std::string* program : {&fmsplit, &fmjoin}) {
        const std::string before = snapshot(dir);
        outcome o = run(dir, *program, {"..\\src", rel}, inside);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(o.err == open_dest("", rel)) << o.err.substr(0, 80);
        o = run(dir, *program, {rel, "..\\dst"}, inside);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(o.err == open_source(rel, "")) << o.err.substr(0, 80);
        EXPECT_TRUE(snapshot(dir) == before);
    }
}

TEST(Sharing, ASourceAnotherProgramWritesCanBeRead)
{
    temp_dir dir;
    write_file(dir / "src", "A\xfe" "B");
    std::ofstream writer(host_path(dir / "src"), std::ios::binary | std::ios::app);
    ASSERT_TRUE(writer);
    outcome o = run(dir, fmsplit, {dir / "src", dir / "dst"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(read_file(dir / "dst"), "A\r\nB");
}

// The command interpreter holds a file it redirects into, so the program
// writes it through the standard handle itself: the file holds the
// converted bytes alone, and the completion message appears only where
// standard output does not go into the file.
struct redirection {
    const char* name;
    const char* redirect;
    bool message_shown;
};

CASE_TABLE(Redirection, redirection);

TEST_P(Redirection, IntoTheDestinationGivesTheConvertedBytes)
{
    const redirection& c = GetParam();
    temp_dir dir;
    write_file(dir / "src", "A\xfe" "B\xfe" "C");
    write_file(dir / "b.txt", "old bytes of the file");
    write_file(dir / "run.bat", "@echo off\r\n\"" + host_program(fmsplit) + "\" \"" + (dir / "src") + "\" \"" +
                                    (dir / "b.txt") + "\" " + c.redirect + " \"" + (dir / "b.txt") +
                                    "\"\r\nexit /b %errorlevel%\r\n");
    outcome o = run(dir, "cmd.exe", {"/c", dir / "run.bat"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, c.message_shown ? completed(fmsplit) : "");
    EXPECT_EQ(read_file(dir / "b.txt"), "A\r\nB\r\nC");
    EXPECT_EQ(read_file(dir / "src"), "A\xfe" "B\xfe" "C");
}

INSTANTIATE_TEST_SUITE_P(Cases, Redirection,
                         ::testing::Values(redirection{"StandardOutput", ">", false},
                                           redirection{"StandardOutputAppended", ">>", false},
                                           redirection{"StandardError", "2>", true}),
                         case_name);

TEST(ExitStatus, ABatchFileSeesIt)
{
    temp_dir dir;
    write_file(dir / "src", "A\xfe" "B");
    const std::string program = "\"" + host_program(fmsplit) + "\"";
    write_file(dir / "check.bat",
               "@echo off\r\n" + program + " \"" + (dir / "missing") + "\" \"" + (dir / "dst") + "\" 2>nul\r\n"
               "if errorlevel 255 echo failure seen\r\n" +
               program + " \"" + (dir / "src") + "\" \"" + (dir / "dst") + "\" >nul\r\n"
               "if not errorlevel 1 echo success seen\r\n");
    outcome o = run(dir, "cmd.exe", {"/c", dir / "check.bat"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "failure seen\r\nsuccess seen\r\n");
}

} // namespace

namespace testing_support {

// NUL, and NUL at the end of a path of any length, which is the device.
std::vector<std::string> null_devices(const temp_dir& dir)
{
    std::string rel;
    return {"NUL", (deep_folder(dir, rel) / "NUL").u8string()};
}

} // namespace testing_support
