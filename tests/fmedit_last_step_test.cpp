// How the last step of an edit ends when it fails, one row an outcome:
// the message, and what each file holds after.  The failures that no file
// system brings about on demand come from fmedit_seamed, which puts one
// host call out of order.
#include "cases.hpp"
#include "fmedit.hpp"

#include <filesystem>
#include <string>

namespace {

using namespace testing_support;

const std::string seamed = FMEDIT_SEAMED_PATH;

const std::string old_record = "A\xfe" "B\xfd" "C";
const std::string new_record = "A\xfe" "B\xfd" "D";
const std::string other_record = "A\xfe" "X";
[[maybe_unused]] const std::string empty_file;

// The names a failed edit of record may leave: its kept text, and the new
// and old records beside the record, named after the text's folder.
struct left_names {
    std::string record, text, fresh, aside;
};

struct last_step_case {
    const char* name;
    const char* seam;          // the host call put out of order, or "none"
    bool other_writer;         // whether another program renames its own record into place meanwhile
    std::string (*message)(const left_names&);
    const std::string* record; // what the record holds after; nullptr: nothing is under its name
    const std::string* fresh;  // what the new record beside it holds; nullptr: it is gone
    const std::string* aside;  // what the old record beside it holds; nullptr: it is gone
    bool text_kept;
    int status;
};

CASE_TABLE(LastStep, last_step_case);

TEST_P(LastStep, LeavesWhatItSays)
{
    const last_step_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "rec", old_record);
    write_file(dir / "edited", "A\r\nB\xfd" "D\r\n");
    write_file(dir / "other", other_record);
    const std::string editor =
        c.other_writer ? other_writer(dir, true, "rename", dir / "rec") : editor_command(dir, 0, true);
    start_options how;
    how.environment = {std::string("FMEDIT_SEAM=") + c.seam};
    outcome o = run(dir, seamed, {dir / "rec"}, edit_options(dir, editor, how));
    // The name of the text's folder: the one folder in the folder for
    // temporary files where the text is kept, and the stem of the names of
    // the records beside the record.
    std::string folder = "(none)";
    for (const auto& entry : std::filesystem::directory_iterator(host_path(dir / "tmp")))
        folder = entry.path().filename().u8string();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().extension() == ".new" || entry.path().extension() == ".old")
            folder = entry.path().stem().u8string();
    }
    const left_names n{dir / "rec", (host_path(dir / "tmp") / host_path(folder) / "rec.txt").u8string(), dir / (folder + ".new"), dir / (folder + ".old")};
    EXPECT_EQ(o.err, c.message(n));
    EXPECT_EQ(o.status, c.status);
    for (const auto& [name, bytes] : {std::pair{n.record, c.record}, {n.fresh, c.fresh}, {n.aside, c.aside}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(exists(name) ? read_file(name) : "(none)", bytes != nullptr ? *bytes : "(none)");
    }
    EXPECT_EQ(exists(n.text), c.text_kept);
    if (c.text_kept) {
        EXPECT_EQ(read_file(n.text), "A\r\nB\xfd" "D\r\n");
    }
    EXPECT_EQ(nothing_left(dir), !c.text_kept);
}

std::string hold_failed(const left_names& n)
{
    return kept_message("Cannot hold record file " + n.record + " against another run of fmedit, which may be writing it",
                        n.record, n.text);
}

std::string writer_met(const left_names& n)
{
    return changed_message(n.record, n.text);
}

[[maybe_unused]] std::string not_in_place(const left_names& n)
{
    return "Record file " + n.record + " is not in its place: its old bytes are in " + n.aside +
           ", its complete new bytes in " + n.fresh + ", the edited text in " + n.text + "\r\n";
}

[[maybe_unused]] std::string nothing_said(const left_names&)
{
    return "";
}

[[maybe_unused]] std::string new_record_left(const left_names& n)
{
    return "Cannot remove " + n.fresh + ", which fmedit made for record file " + n.record + "\r\n";
}

const last_step_case outcomes[] = {
    {"HoldFailed", "hold", false, hold_failed, &old_record, nullptr, nullptr, true, 255},
    {"WriterMetWithoutTerminal", "none", true, writer_met, &other_record, nullptr, nullptr, true, 255},
#ifdef _WIN32
    {"NotInPlace", "aside", false, not_in_place, &empty_file, &new_record, &old_record, true, 255},
    {"ReplaceRefusedWritesOver", "no-replace", false, nothing_said, &new_record, nullptr, nullptr, false, 0},
    // Written all the same: the record is whole.
    {"NewRecordNotRemoved", "no-replace-held", false, new_record_left, &new_record, &new_record, nullptr, false, 0},
#endif
};

INSTANTIATE_TEST_SUITE_P(Outcomes, LastStep, ::testing::ValuesIn(outcomes), case_name);

} // namespace
