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

} // namespace
