// fmedit on Windows terms: an editor that cannot be started.
#include "fmedit.hpp"

namespace {

using namespace testing_support;

TEST(Editor, ThatCannotBeStartedLeavesNothing)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B");
    outcome o = edit(dir, {dir / "rec"}, "no-such-editor.exe /x");
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "Cannot start editor no-such-editor.exe /x\r\n");
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B");
    EXPECT_TRUE(nothing_left(dir));
}

} // namespace
