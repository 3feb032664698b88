// Two fmedit runs at once, on every host that runs two programs at once.
#include "fmedit.hpp"

#include <thread>

namespace {

using namespace testing_support;

// Two runs whose editors end together, over and over: one puts its edit
// in place, the other finds the record changed by it and keeps its own
// edit; neither is ever undone.  A record of a megabyte each time gives
// both runs the time to meet in the last step.
TEST(AnotherWriter, TwoRunsEndingTogetherNeverUndoEachOther)
{
    const std::string fields(1 << 20, 'x');
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        temp_dir a, b;
        const std::string record = a / "rec";
        write_file(record, "ID\xfe" + fields);
        const std::string meet = a / "meet";
        std::filesystem::create_directory(host_path(meet));
        std::string editors[2];
        const temp_dir* dirs[2] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            const std::string me = i == 0 ? "A" : "B";
            write_file(*dirs[i] / "edited", me + "\r\n" + fields + "\r\n");
            editors[i] = editor_command(*dirs[i], 0, true) + " meet " + command_word(meet) + " " + me;
        }
        outcome first;
        std::thread other([&] { first = edit(a, {record}, editors[0]); });
        const outcome second = edit(b, {record}, editors[1]);
        other.join();
        ASSERT_EQ((first.status == 0) + (second.status == 0), 1) << first.err << second.err;
        const bool a_won = first.status == 0;
        const outcome& lost = a_won ? second : first;
        EXPECT_EQ(read_file(record), (a_won ? "A\xfe" : "B\xfe") + fields);
        EXPECT_EQ(lost.err, changed_message(record, kept_text(lost.err)));
        EXPECT_EQ(read_file(kept_text(lost.err)), (a_won ? "B\r\n" : "A\r\n") + fields + "\r\n");
    }
}

} // namespace
