// The programs on DOS terms, run in DOSBox and on FreeDOS: the spellings of one name that
// DOS makes into one, a long name cut to eight letters, the NUL and CON
// devices, a full disk, a batch file's errorlevel, and Ctrl-C and critical
// errors.
#include "process_dos.hpp"
#include "programs.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// The folder's name in DOS spelling, after a drive (or none).
std::string folder(const temp_dir& d)
{
    return upper(d.path().filename().string());
}

void long_source(const temp_dir& d)
{
    write_file(d / "longname", sample);
}

const failure dos_failures[] = {
    {"SameFileUpperCase", sample, src_name, [](const temp_dir& d) { return "C:\\" + folder(d) + "\\SRC"; },
     nothing, false, same, failure::any},
    {"SameFileForwardSlashes", sample, src_name,
     [](const temp_dir& d) { return "c:/" + d.path().filename().string() + "/src"; }, nothing, false, same,
     failure::any},
    {"SameFileThroughParent", sample, src_name,
     [](const temp_dir& d) { return "C:\\" + folder(d) + "\\SUB\\..\\SRC"; }, nothing, false, same, failure::any},
    {"SameFileWithoutDrive", sample, src_name, [](const temp_dir& d) { return "\\" + folder(d) + "\\SRC"; },
     nothing, false, same, failure::any},
    {"SameFileDriveRelative", sample, src_name, [](const temp_dir& d) { return "C:" + folder(d) + "\\SRC"; },
     nothing, false, same, failure::any},
    {"SameFileLongNameCut", sample, [](const temp_dir& d) { return d / "longname"; },
     [](const temp_dir& d) { return "C:\\" + folder(d) + "\\LONGNAMEXYZ"; }, long_source, false, same,
     failure::any},
};

INSTANTIATE_TEST_SUITE_P(Dos, Failure, ::testing::ValuesIn(dos_failures),
                         case_name);

// CON as file2 shows the text on the screen, and takes everything.
TEST(Devices, ConTakesEverything)
{
    temp_dir dir;
    write_file(dir / "src", std::string(5000, '\xfe'));
    for (const std::string* program : {&fmsplit, &fmjoin}) {
        outcome o = run(dir, *program, {dir / "src", "CON"});
        EXPECT_EQ(o.status, 0) << *program;
        EXPECT_EQ(o.out, completed(*program));
        EXPECT_EQ(o.err, "");
    }
}

// An empty 360 KB floppy disk: one boot sector, two FATs of two sectors,
// a root folder of seven, and clusters of two sectors.
std::string empty_floppy()
{
    std::string disk(737280 / 2, '\0');
    const unsigned char boot[] = {0xEB, 0x3C, 0x90, 'F', 'M', 'T', 'E', 'S', 'T', ' ', ' ',
                                  0x00, 0x02, 2, 1, 0, 2, 112, 0, 0xD0, 0x02, 0xFD, 2, 0, 9, 0, 2, 0};
    std::copy(std::begin(boot), std::end(boot), disk.begin());
    disk[510] = '\x55';
    disk[511] = '\xAA';
    for (std::size_t fat : {512u, 512u * 3}) {
        disk[fat] = '\xFD';
        disk[fat + 1] = '\xFF';
        disk[fat + 2] = '\xFF';
    }
    return disk;
}

// The run ends at the first write the disk refuses.
TEST(WriteError, FullDisk)
{
    temp_dir dir;
    write_file(dir / "floppy.img", empty_floppy());
    std::string record;
    for (int i = 0; record.size() < 400000; ++i)
        record += "field " + std::to_string(i) + "\xfe";
    write_file(dir / "src", record);
    for (const std::string* program : {&fmsplit, &fmjoin}) {
        temp_dir stage;
        dos_session s;
        s.programs = {DOS_RUN_PATH, *program};
        s.folder = dir.name();
        s.floppy = dir / "floppy.img";
        const std::string dst = floppy_drive() + "\\DST";
        s.batch = host_program(DOS_RUN_PATH) + " " + host_program(*program) + " " + dos_name(dir / "src") + " " +
                  dst + "\r\n";
        outcome o = dos(stage, s);
        EXPECT_EQ(o.status, 255) << *program;
        EXPECT_EQ(o.out, "") << *program;
        EXPECT_EQ(o.err, "Cannot write destination file " + dst + "\r\n") << *program;
        EXPECT_EQ(read_file(dir / "src"), record);
    }
}

TEST(ExitStatus, ABatchFileSeesIt)
{
    temp_dir dir;
    write_file(dir / "src", "A\xfe" "B");
    temp_dir stage;
    dos_session s;
    s.programs = {fmsplit};
    s.folder = dir.name();
    const std::string program = host_program(fmsplit);
    const std::string seen = stage_drive() + "\\SEEN.TXT\r\n";
    s.batch = program + " " + dos_name(dir / "missing") + " " + dos_name(dir / "dst") + "\r\n"
              "IF ERRORLEVEL 255 ECHO failure seen>>" + seen +
              program + " " + dos_name(dir / "src") + " " + dos_name(dir / "dst") + "\r\n"
              "IF NOT ERRORLEVEL 1 ECHO success seen>>" + seen;
    dos(stage, s);
    EXPECT_EQ(read_file(stage / "SEEN.TXT"), "failure seen\r\nsuccess seen\r\n");
}

// Every program of ours starts with these handlers: Ctrl-C or Ctrl-Break
// ends it as a failure, and a critical error fails the call that met it.
TEST(Interrupts, CtrlCEndsWith255AndACriticalErrorFails)
{
    temp_dir dir;
    const std::string raise = DOS_RAISE_PATH;
    EXPECT_EQ(run(dir, raise, {"23"}).status, 255);
    EXPECT_EQ(run(dir, raise, {"24"}).status, 3);
}

} // namespace

namespace testing_support {

// NUL under the names DOS gives it; it reads as empty, though the
// emulator delivers endless zero bytes.
std::vector<std::string> null_devices(const temp_dir&)
{
    return {"NUL", "nul", "nul.txt"};
}

} // namespace testing_support
