// fmedit on every host, with an editor of the tests' own: what the user is
// shown, what comes back, and every refusal, with the record byte for byte
// as it was and the edited text kept where the message says.
#include "fmedit.hpp"

namespace {

using namespace testing_support;

const std::string record_bytes = "ID\xfe" "NAME\xfd" "ALIAS\xfe" "CITY";

// A record's name with a blank, which every host but DOS (whose names hold
// none) hands to the editor as one word.
const std::string record_name = eight_three_names() ? "myrec" : "my rec";

struct edit_case {
    const char* name;
    std::string record;
    const char* edited;  // the bytes the editor saves; nullptr: it saves nothing
    int status;          // the editor's exit status
    std::string after;   // the record afterwards
    std::string message; // the start of the message on standard error, or "" for none
};

CASE_TABLE(Edit, edit_case);

TEST_P(Edit, PutsBackOnlyWhatJoinsIntoWhatWasShown)
{
    const edit_case& c = GetParam();
    temp_dir dir;
    const std::string record = dir / record_name;
    write_file(record, c.record);
    if (c.edited != nullptr)
        write_file(dir / "edited", c.edited);
    const std::string command = editor_command(dir, c.status, c.edited != nullptr);
    outcome o = edit(dir, {record}, command);
    EXPECT_EQ(read_file(dir / "seen"), shown(c.record));
    EXPECT_EQ(read_file(record), c.after);
    if (c.message.empty()) {
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, c.after == c.record ? "Record file " + record + " is unchanged\r\n" : "FMEDIT completed\r\n");
        EXPECT_TRUE(nothing_left(dir)) << "the text's folder, with the editor's backup, is removed";
        return;
    }
    // A failed editor is named as the user set it; one that left the text
    // as it was shown leaves nothing.
    const std::string message = c.message == "Editor" ? "Editor " + as_test_names(command) + " failed" : c.message;
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "");
    if (c.edited == nullptr) {
        EXPECT_EQ(o.err, message + "; record file " + record + " is unchanged\r\n");
        EXPECT_TRUE(nothing_left(dir));
        return;
    }
    const std::string text = kept_text(o.err);
    EXPECT_EQ(o.err, kept_message(message, record, text));
    EXPECT_EQ(read_file(text), c.edited);
    EXPECT_EQ(host_path(text).filename().u8string(), record_name + ".txt");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Edit,
    ::testing::Values(
        edit_case{"FieldChanged", record_bytes, "ID\r\nNEW\xfd" "X\r\nCITY\r\n", 0, "ID\xfe" "NEW\xfd" "X\xfe" "CITY", ""},
        edit_case{"FinalLineEndLeftOut", record_bytes, "ID\r\nNEW\xfd" "X\r\nCITY", 0, "ID\xfe" "NEW\xfd" "X\xfe" "CITY", ""},
        edit_case{"LfLineEnds", record_bytes, "ID\nNEW\xfd" "X\nCITY\n", 0, "ID\xfe" "NEW\xfd" "X\xfe" "CITY", ""},
        edit_case{"FieldAdded", record_bytes, "ID\r\nNAME\xfd" "ALIAS\r\nCITY\r\nZIP\r\n", 0,
                  record_bytes + "\xfe" "ZIP", ""},
        edit_case{"RecordEndingInAFieldMark", "A\xfe" "B\xfe", "A\r\nC\r\n\r\n", 0, "A\xfe" "C\xfe", ""},
        edit_case{"DosEndOfFileMark", record_bytes, "ID\r\nNAME\xfd" "ALIAS\r\nNEW\r\n\x1a", 0,
                  "ID\xfe" "NAME\xfd" "ALIAS\xfe" "NEW", ""},
        edit_case{"EverythingDeleted", record_bytes, "", 0, record_bytes,
                  "The edited text leaves the record with no bytes at all"},
        edit_case{"OneEmptyLineLeft", record_bytes, "\r\n", 0, record_bytes,
                  "The edited text leaves the record with no bytes at all"},
        edit_case{"EmptyRecordLeftEmpty", "", "", 0, "", ""},
        edit_case{"RecordMarkTheRecordHad", "A\xff" "B\xfe" "C", "A\xff" "B\r\nD\xff\r\n", 0,
                  "A\xff" "B\xfe" "D\xff", ""},
        edit_case{"NothingSaved", record_bytes, nullptr, 0, record_bytes, ""},
        edit_case{"SavedWithOtherLineEnds", record_bytes, "ID\nNAME\xfd" "ALIAS\nCITY", 0, record_bytes, ""},
        edit_case{"CodePageLetterTyped", "CAF\x82\xfe" "X", "CAF\x82S\r\nX\r\n", 0, "CAF\x82S\xfe" "X", ""},
        edit_case{"Utf8RecordStaysUtf8", "CAF\xc3\xa9\xfe" "X", "CAF\xc3\xa9S\r\nX\r\n", 0,
                  "CAF\xc3\xa9S\xfe" "X", ""},
        edit_case{"ByteOrderMarkTheRecordHad", "\xef\xbb\xbf" "A\xfe" "B", "\xef\xbb\xbf" "A\r\nC\r\n", 0,
                  "\xef\xbb\xbf" "A\xfe" "C", ""},
        edit_case{"EditorFailed", record_bytes, "ID\r\nNEW\r\n", 3, record_bytes, "Editor"},
        edit_case{"EditorFailedBeforeSaving", record_bytes, nullptr, 1, record_bytes, "Editor"},
        // DOS's editors would read it only up to the Ctrl-Z: it is not
        // offered to them again.
        edit_case{"CtrlZ", record_bytes, "ID\r\nNEW\x1a\r\nCITY\r\n", 0, record_bytes,
                  eight_three_names() ? "The edited text holds a Ctrl-Z, after which DOS editors read nothing: it is "
                                        "not edited again"
                                      : "Line 2 of the edited text holds a Ctrl-Z"},
        edit_case{"LoneCr", record_bytes, "ID\r\nN\rEW\r\nCITY\r\n", 0, record_bytes,
                  "Line 2 of the edited text holds a CR that does not end a line"},
        edit_case{"CrAtTheEnd", record_bytes, "ID\r\nNEW\r\nCITY\r", 0, record_bytes,
                  "Line 3 of the edited text holds a CR that does not end a line"},
        edit_case{"FieldMarkInALine", record_bytes, "ID\r\nNA\xfeME\r\nCITY\r\n", 0, record_bytes,
                  "Line 2 of the edited text holds the byte 0xFE, a field mark, inside a line"},
        edit_case{"RecordMark", record_bytes, "ID\r\nNAME\r\nCITY\xff\r\n", 0, record_bytes,
                  "Line 3 of the edited text holds the byte 0xFF, a record mark, which the record did not hold"},
        edit_case{"ByteOrderMark", record_bytes, "\xef\xbb\xbfID\r\nNEW\r\nCITY\r\n", 0, record_bytes,
                  "The edited text starts with a UTF-8 byte order mark"},
        edit_case{"ReplacementCharacter", record_bytes, "ID\r\nNAME\xef\xbf\xbd" "ALIAS\r\nCITY\r\n", 0,
                  record_bytes, "Line 2 of the edited text holds the UTF-8 replacement character"},
        edit_case{"SavedAsUtf8", "CAF\x82\xfe" "X", "CAF\xc3\xa9\r\nX\r\n", 0, "CAF\x82\xfe" "X",
                  "The edited text was saved as UTF-8, and the record was not"},
        edit_case{"HighBytesDropped", record_bytes, "ID\r\nNAMEALIAS\r\nCITY\r\n", 0, record_bytes,
                  "The edited text holds none of the bytes from 0x80 up that the record held"},
        edit_case{"ByteOrderMarkOfTheRecordDropped", "\xef\xbb\xbf" "A\xfe" "B", "A\r\nB\r\n", 0,
                  "\xef\xbb\xbf" "A\xfe" "B", "The edited text holds none of the bytes from 0x80 up that the record held"}),
    case_name);

// A text saved in another encoding than it was shown in: UTF-16 or UTF-32,
// with their byte order marks or without, refused (without a terminal to
// ask whether NUL bytes are meant), the record as it was and the edit
// kept; a NUL the record held is an ordinary byte.
struct encoding_case {
    const char* name;
    std::string record;
    std::string edited;
    std::string after;   // the record afterwards
    std::string message; // "" when it is written
};

CASE_TABLE(Encoding, encoding_case);

// The text as UTF-16 or UTF-32 would save it, each byte a character: wide
// bytes a character, the byte first or last.
std::string widened(const std::string& text, std::size_t wide, bool byte_first)
{
    std::string out;
    for (char c : text) {
        std::string unit(wide, '\0');
        unit[byte_first ? 0 : wide - 1] = c;
        out += unit;
    }
    return out;
}

TEST_P(Encoding, IsNeverWrittenAsItsBytes)
{
    const encoding_case& c = GetParam();
    temp_dir dir;
    const std::string record = dir / "rec";
    write_file(record, c.record);
    write_file(dir / "edited", c.edited);
    outcome o = edit(dir, {record}, editor_command(dir, 0, true));
    EXPECT_EQ(read_file(record), c.after);
    if (c.message.empty()) {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "FMEDIT completed\r\n");
        return;
    }
    EXPECT_EQ(o.status, 255);
    const std::string text = kept_text(o.err);
    EXPECT_EQ(o.err, kept_message(c.message, record, text));
    EXPECT_EQ(read_file(text), c.edited);
}

const std::string plain_record = "SMITH\xfe" "JOHN\xfe" "12 HIGH ST";
const std::string plain_edit = "SMITH\nJOHNNY\n12 HIGH ST\n";
const std::string dos_edit = "SMITH\r\nJOHNNY\r\n12 HIGH ST\r\n";
const std::string nuls = "Line 1 of the edited text holds a NUL byte, and the text as shown held none: it may have been "
                         "saved as UTF-16";
const std::string marked = "The edited text starts with a UTF-16 byte order mark: save the text in the record's own bytes";

INSTANTIATE_TEST_SUITE_P(
    Cases, Encoding,
    ::testing::Values(
        encoding_case{"Utf16LittleEndian", plain_record, widened(plain_edit, 2, true), plain_record, nuls},
        encoding_case{"Utf16BigEndian", plain_record, widened(plain_edit, 2, false), plain_record, nuls},
        encoding_case{"Utf32", plain_record, widened(plain_edit, 4, true), plain_record, nuls},
        encoding_case{"Utf16WithCrLf", plain_record, widened(dos_edit, 2, true), plain_record,
                      "Line 1 of the edited text holds a CR that does not end a line; it holds NUL bytes too, as a "
                      "text saved as UTF-16 does: save the text in the record's own bytes"},
        encoding_case{"Utf16MarkLittleEndian", plain_record, "\xff\xfe" + widened(dos_edit, 2, true), plain_record,
                      marked},
        encoding_case{"Utf16MarkBigEndian", plain_record, "\xfe\xff" + widened(plain_edit, 2, false), plain_record,
                      marked},
        encoding_case{"Utf32Mark", plain_record, std::string("\xff\xfe\0\0", 4) + widened(plain_edit, 4, true),
                      plain_record,
                      "The edited text starts with a UTF-32 byte order mark: save the text in the record's own bytes"},
        encoding_case{"NulTheRecordHeld", std::string("A\0B\xfe" "C", 5), std::string("A\0B\r\nD\0\r\n", 9),
                      std::string("A\0B\xfe" "D\0", 6), ""}),
    case_name);

// Another program writes the record while its text is open, in place or
// by rename: what it wrote stays, byte for byte.  An edit that changes
// nothing says so; any other is refused, with the edit kept and nothing
// left beside the record.
TEST(AnotherWriter, ItsChangeIsNeverUndone)
{
    const std::string other = "ID\xfe" "NAME\xfd" "ALIAS\xfe" "TOWN";
    const std::string edited = "ID\r\nNAME\xfd" "X\r\nCITY\r\n";
    for (const char* how : {"in-place", "rename"}) {
        for (bool changed : {false, true}) {
            SCOPED_TRACE(std::string(how) + (changed ? ", field changed" : ", unchanged"));
            temp_dir dir;
            std::filesystem::create_directory(host_path(dir / "db"));
            const std::string in_db = (host_path(dir / "db") / "rec").u8string();
            write_file(in_db, record_bytes);
            write_file(dir / "other", other);
            write_file(dir / "edited", edited);
            outcome o = edit(dir, {in_db}, other_writer(dir, changed, how, in_db));
            EXPECT_EQ(read_file(in_db), other);
            EXPECT_EQ(count_in(dir / "db"), 1);
            EXPECT_EQ(o.out, changed ? "" : "Record file " + in_db + " is unchanged\r\n");
            if (!changed) {
                EXPECT_EQ(o.status, 0);
                EXPECT_TRUE(nothing_left(dir));
                continue;
            }
            const std::string text = kept_text(o.err);
            EXPECT_EQ(o.status, 255);
            EXPECT_EQ(o.err, changed_message(in_db, text));
            EXPECT_EQ(read_file(text), edited);
        }
    }
}

// A record that cannot be edited is refused before anything is made, and
// no editor runs: one that would not come back byte for byte through its
// text, one that cannot be opened or written, and one whose text has no
// folder to go into.  The record is left as it was.
struct refusal_case {
    const char* name;
    std::string bytes;                      // written to dir/rec, the record
    const char* record;                     // its name in dir, when not rec
    void (*prepare)(const temp_dir&);
    bool as_ordinary_user;
    bool no_folder_for_the_text;
    const char* opening;                    // the message: opening, the record's name, ending
    const char* ending;
};

CASE_TABLE(Refused, refusal_case);

const char* const cannot_keep = " holds a CR, an LF or a Ctrl-Z, which its text cannot keep";

void no_prepare(const temp_dir&) {}

TEST_P(Refused, BeforeTheEditorWithNothingMade)
{
    const refusal_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "rec", c.bytes);
    c.prepare(dir);
    const std::string record = dir / (c.record != nullptr ? c.record : "rec");
    start_options how;
    how.as_ordinary_user = c.as_ordinary_user;
    std::string message = c.opening + record + c.ending;
    // A read-only record is named as that, with the way on: on POSIX its
    // mode, elsewhere its attribute.
#ifdef _WIN32
    const bool attributes = true;
#else
    const bool attributes = eight_three_names();
#endif
    if (std::string(c.name) == "ThatMayNotBeWritten")
        message = attributes ? "Record file " + record + " is read-only; attrib -r " + typed_word(record) +
                                   " lets it be written"
                             : "Record file " + record + " may not be written by this user: its mode forbids it "
                                                         "(chmod u+w " + typed_word(record) + " lets its owner write it)";
    if (c.no_folder_for_the_text) {
        const std::string missing = dir / "missing";
        how.environment = {"TMPDIR=" + missing, "TMP=" + missing, "TEMP=" + missing};
        message = "Cannot make a folder in " + missing + " for the text of record file " + record;
    }
    outcome o = edit(dir, {record}, editor_command(dir, 0, false), how);
    set_read_only(dir / "rec", false);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, message + "\r\n");
    EXPECT_EQ(read_file(dir / "rec"), c.bytes);
    EXPECT_FALSE(exists(dir / "seen"));
    EXPECT_FALSE(exists(dir / "missing"));
    EXPECT_TRUE(nothing_left(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        refusal_case{"Cr", "A\rB", nullptr, no_prepare, false, false, "Record file ", cannot_keep},
        refusal_case{"Lf", "A\nB", nullptr, no_prepare, false, false, "Record file ", cannot_keep},
        refusal_case{"CtrlZ", "A\xfe" "B\x1a" "C", nullptr, no_prepare, false, false, "Record file ", cannot_keep},
        refusal_case{"CrLfAtTheEnd", "A\r\n", nullptr, no_prepare, false, false, "Record file ", cannot_keep},
        refusal_case{"Missing", record_bytes, "missing", no_prepare, false, false, "Cannot open record file ",
                     " for input"},
        refusal_case{"AFolder", record_bytes, "folder",
                     [](const temp_dir& d) { std::filesystem::create_directory(host_path(d / "folder")); }, false,
                     false, "Record file ", " is a folder"},
        refusal_case{"ThatMayNotBeWritten", record_bytes, nullptr,
                     [](const temp_dir& d) { set_read_only(d / "rec", true); }, true, false,
                     "Cannot open record file ", " for output"},
        refusal_case{"NoFolderForTheText", record_bytes, nullptr, no_prepare, false, true, "", ""}),
    case_name);

// A merge's conflict, edited with --conflict: a text that still holds one
// of git's marker lines is refused with its line and kept; a resolved one
// is written.  Without the option a marker is a field as any other.
struct conflict_case {
    const char* name;
    const char* edited;
    bool option;
    std::string after;
    std::string message;
};

CASE_TABLE(Conflict, conflict_case);

const std::string conflict = "ID\xfe<<<<<<< ours\xfeJOAN\xfe=======\xfeJILL\xfe>>>>>>> theirs\xfe" "CITY";

TEST_P(Conflict, IsWrittenOnlyOnceNoMarkerIsLeft)
{
    const conflict_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "rec", conflict);
    write_file(dir / "edited", c.edited);
    std::vector<std::string> args = {dir / "rec"};
    if (c.option)
        args.insert(args.begin(), "--conflict");
    outcome o = edit(dir, args, editor_command(dir, 0, true));
    EXPECT_EQ(read_file(dir / "rec"), c.after);
    if (c.message.empty()) {
        EXPECT_EQ(o.status, 0) << o.err;
        return;
    }
    const std::string text = kept_text(o.err);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, kept_message(c.message, dir / "rec", text));
    EXPECT_EQ(read_file(text), c.edited);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Conflict,
    ::testing::Values(
        conflict_case{"Resolved", "ID\r\nJILL\r\nCITY\r\n", true, "ID\xfeJILL\xfe" "CITY", ""},
        conflict_case{"MarkerLeft", "ID\r\nJILL\r\n>>>>>>> theirs\r\nCITY\r\n", true, conflict,
                      "Line 3 of the edited text is a conflict marker: the conflict is not resolved"},
        conflict_case{"MarkerBeforeACtrlZ", "ID\r\nJILL\r\n=======\x1a", true, conflict,
                      "Line 3 of the edited text is a conflict marker: the conflict is not resolved"},
        conflict_case{"WithoutTheOption", "ID\r\nJILL\r\n=======\r\nCITY\r\n", false,
                      "ID\xfeJILL\xfe=======\xfe" "CITY", ""}),
    case_name);

// A conflict left as it was shown, as when the user gives up, is no edit:
// refused, and nothing is kept.
TEST(Conflict, LeftAsShownKeepsNothing)
{
    temp_dir dir;
    write_file(dir / "rec", conflict);
    outcome o = edit(dir, {"--conflict", dir / "rec"}, editor_command(dir, 0, false));
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "Line 2 of the edited text is a conflict marker: the conflict is not resolved; record file " +
                         (dir / "rec") + " is unchanged\r\n");
    EXPECT_EQ(read_file(dir / "rec"), conflict);
    EXPECT_TRUE(nothing_left(dir));
}

// A kept edit is finished by the command its message names: the kept text
// is edited again and put in place as the first run would have, the
// record compared with what that run showed.
TEST(Resume, FinishesAKeptEdit)
{
    temp_dir dir;
    const std::string record = dir / "rec";
    const std::string refused = "ID\r\nNEW\xfdX\x1a\r\nCITY\r\n";
    for (const char* next : {"finished", "changed meanwhile", "editor failed"}) {
        SCOPED_TRACE(next);
        write_file(record, record_bytes);
        write_file(dir / "edited", refused);
        outcome o = edit(dir, {record}, editor_command(dir, 0, true));
        const std::string text = kept_text(o.err);
        ASSERT_EQ(o.status, 255);
        ASSERT_EQ(read_file(text), refused);
        const std::string command = "fmedit --resume " + text + " " + record;
        EXPECT_EQ(o.err.substr(o.err.size() - command.size() - 2), command + "\r\n");

        const std::string next_step = next;
        if (next_step == "changed meanwhile")
            write_file(record, "ID\xfe" "OTHER");
        write_file(dir / "edited", "ID\r\nNEW\xfdX\r\nCITY\r\n");
        o = edit(dir, {"--resume", text, record}, editor_command(dir, next_step == "editor failed" ? 1 : 0, true));
        EXPECT_EQ(read_file(dir / "seen"), refused) << "the editor is given the kept text";
        if (next_step == "finished") {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.out, "FMEDIT completed\r\n");
            EXPECT_EQ(read_file(record), "ID\xfeNEW\xfdX\xfe" "CITY");
            EXPECT_TRUE(nothing_left(dir));
        } else if (next_step == "changed meanwhile") {
            EXPECT_EQ(o.status, 255);
            EXPECT_EQ(o.err, changed_message(record, text));
            EXPECT_EQ(read_file(record), "ID\xfe" "OTHER");
        } else {
            EXPECT_EQ(o.status, 255);
            EXPECT_EQ(read_file(record), record_bytes);
            EXPECT_EQ(read_file(text), "ID\r\nNEW\xfdX\r\nCITY\r\n") << "the edit stays kept";
        }
        std::filesystem::remove_all(host_path(dir / "tmp"));
    }
}

// Only an edit that fmedit kept for that record is taken up again; nothing
// is changed otherwise.
TEST(Resume, RefusesWhatIsNoKeptEdit)
{
    temp_dir dir;
    const std::string record = dir / "rec";
    write_file(record, record_bytes);
    write_file(dir / "rec.txt", shown(record_bytes));
    outcome o = edit(dir, {"--resume", dir / "rec.txt", record}, editor_command(dir, 0, false));
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "Text file " + (dir / "rec.txt") + " is no edit of record file " + record + " that fmedit kept\r\n");
    EXPECT_FALSE(exists(dir / "seen"));
    EXPECT_EQ(read_file(dir / "rec.txt"), shown(record_bytes));
    EXPECT_EQ(read_file(record), record_bytes);

    // A folder named as fmedit names its own, but without what fmedit
    // keeps beside a text, is left as it is.
    const std::string folder = dir / (eight_three_names() ? "fmabcdef" : "fmedit.abcdef");
    std::filesystem::create_directory(host_path(folder));
    const std::string text = (host_path(folder) / "rec.txt").u8string();
    write_file(text, "X\r\n");
    o = edit(dir, {"--resume", text, record}, editor_command(dir, 0, false));
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "Text file " + text + " is no edit of record file " + record + " that fmedit kept\r\n");
    EXPECT_EQ(read_file(text), "X\r\n");
    EXPECT_EQ(count_in(folder), 1);
}

// A kept edit belongs to the record it was made for: the same name typed
// in another folder names another record, which is refused with the name
// of the edit's own, and nothing is touched.
TEST(Resume, TakesNoEditOfAnotherRecord)
{
    temp_dir dir;
    const auto c_in = [&dir](const char* folder) { return (host_path(dir / folder) / "c.rec").u8string(); };
    for (const char* folder : {"a", "b"}) {
        std::filesystem::create_directory(host_path(dir / folder));
        write_file(c_in(folder), record_bytes);
    }
    start_options in_a, in_b;
    in_a.folder = dir / "a";
    in_b.folder = dir / "b";
    write_file(dir / "edited", "ID\r\nNEW\x1a\r\nCITY\r\n");
    outcome o = edit(dir, {"c.rec"}, editor_command(dir, 0, true), in_a);
    const std::string text = kept_text(o.err);
    ASSERT_EQ(o.status, 255) << o.err;

    write_file(dir / "edited", "ID\r\nNEW\xfd\r\nCITY\r\n");
    std::filesystem::remove(host_path(dir / "seen"));
    o = edit(dir, {"--resume", text, "c.rec"}, editor_command(dir, 0, true), in_b);
    EXPECT_EQ(o.status, 255);
    const std::string start = "Text file " + text + " is the edit of record file ";
    const std::string end = ", not of record file c.rec\r\n";
    ASSERT_GT(o.err.size(), start.size() + end.size()) << o.err;
    EXPECT_EQ(o.err.substr(0, start.size()), start);
    EXPECT_EQ(o.err.substr(o.err.size() - end.size()), end);
    const std::string named = o.err.substr(start.size(), o.err.size() - start.size() - end.size());
    std::error_code failed;
    EXPECT_TRUE(std::filesystem::equivalent(host_path(named), host_path(c_in("a")), failed)) << named;
    EXPECT_FALSE(exists(dir / "seen"));
    EXPECT_EQ(read_file(c_in("b")), record_bytes);
    EXPECT_EQ(read_file(text), "ID\r\nNEW\x1a\r\nCITY\r\n") << "the edit stays kept";

    // Its own record, named from anywhere, takes it.
    o = edit(dir, {"--resume", text, c_in("a")}, editor_command(dir, 0, true), in_b);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(c_in("a")), "ID\xfeNEW\xfd\xfe" "CITY");
    EXPECT_TRUE(nothing_left(dir));
}

// --show writes the text the editor would be shown to standard output,
// with every byte that no text can hold shown apart, each line ended by
// LF alone as git reads a text, and edits nothing: git's textconv for
// records.
struct show_case {
    const char* name;
    std::string record;
    bool missing;
    std::string out;
};

CASE_TABLE(Show, show_case);

TEST_P(Show, WritesTheTextWithEveryByte)
{
    const show_case& c = GetParam();
    temp_dir dir;
    if (!c.missing)
        write_file(dir / "rec", c.record);
    outcome o = edit(dir, {"--show", dir / "rec"}, editor_command(dir, 0, false));
    EXPECT_FALSE(exists(dir / "seen")) << "no editor runs";
    EXPECT_TRUE(nothing_left(dir));
    if (c.missing) {
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.err, "Cannot open record file " + (dir / "rec") + " for input\r\n");
        EXPECT_FALSE(exists(dir / "rec"));
        return;
    }
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(read_file(dir / "rec"), c.record);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Show,
    ::testing::Values(show_case{"Fields", record_bytes, false, "ID\nNAME\xfd" "ALIAS\nCITY\n"},
                      show_case{"BytesNoTextHolds", "A\rB\xfe" "C\nD\xfe" "E\x1a" "F\xfd", false,
                                "A^MB\nC^JD\nE^ZF\xfd\n"},
                      // The letters that spell an escape are escaped too.
                      show_case{"Carets", "A^MB\r^\xfe" "^^", false, "A^^MB^M^^\n^^^^\n"},
                      show_case{"Empty", "", false, "\n"},
                      show_case{"Missing", "", true, ""}),
    case_name);

// A record at least; an edit taken up again is of one record.
TEST(Usage, RecordsNamed)
{
    temp_dir dir;
    write_file(dir / "rec", record_bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--resume", dir / "text", dir / "rec", dir / "rec"}}) {
        outcome o = edit(dir, args, editor_command(dir, 0, false));
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, edit_usage());
    }
    EXPECT_FALSE(exists(dir / "seen"));
}

// --help and --version answer on standard output, whatever else is given,
// and nothing is edited.
TEST(Usage, HelpAndVersionOnStandardOutput)
{
    temp_dir dir;
    write_file(dir / "rec", record_bytes);
    const std::pair<const char*, std::string> asked[] = {
        {"--help", edit_usage()}, {"--version", "fmedit (fmconvert) " FMCONVERT_VERSION "\r\n"}};
    for (const auto& [option, answer] : asked) {
        outcome o = edit(dir, {option, dir / "rec"}, editor_command(dir, 0, false));
        EXPECT_EQ(o.status, 0) << option;
        EXPECT_EQ(o.out, answer);
        EXPECT_EQ(o.err, "");
    }
    // On Windows and DOS /? asks for the usage text, as the system's own
    // programs take it.
#ifdef _WIN32
    const bool slash_options = true;
#else
    const bool slash_options = eight_three_names();
#endif
    if (slash_options) {
        outcome o = edit(dir, {"/?"}, editor_command(dir, 0, false));
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, edit_usage());
    }
    EXPECT_FALSE(exists(dir / "seen"));
    // No line of it wraps in a console of 80 columns, its tab at 8.
    const std::string usage = edit_usage();
    for (std::size_t at = 0, end; (end = usage.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = usage.substr(at, end - at);
        const std::size_t tabs = line.find_first_not_of('\t');
        EXPECT_LE((tabs == std::string::npos ? 0 : tabs * 8 + line.size() - tabs), 79u) << line;
    }
}

// Several records in one run: each is checked before the editor and
// refused on its own, a record named twice (here as "./b" too) is edited
// once, each text is reviewed and its record put in place on its own, and
// a line for each ends the run, which ends with 0 only when every record
// is written or unchanged.
TEST(Several, EachRecordOnItsOwn)
{
    temp_dir dir;
    write_file(dir / "a", "A\xfe" "B");
    write_file(dir / "b", "X\xfe" "Y");
    std::filesystem::create_directories(host_path(dir / "folder"));
    write_file(dir / "edited", "X\r\nY\r\n");
    const std::string b_again = (dir / ".") + (dir / "b").substr(dir.name().size());
    outcome o = edit(dir, {dir / "a", dir / "folder", dir / "b", b_again}, editor_command(dir, 0, true));
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "Record file " + (dir / "folder") + " is a folder\r\nRecord file " + b_again +
                         " is record file " + (dir / "b") + " named again; it is edited once\r\n");
    EXPECT_EQ(o.out, "Record file " + (dir / "a") + " is written\r\nRecord file " + (dir / "folder") +
                         " is not edited\r\nRecord file " + (dir / "b") + " is unchanged\r\nRecord file " + b_again +
                         " is not edited\r\n");
    EXPECT_EQ(read_file(dir / "a"), "X\xfe" "Y");
    EXPECT_EQ(read_file(dir / "b"), "X\xfe" "Y");
    EXPECT_TRUE(nothing_left(dir));

    outcome good = edit(dir, {dir / "a", dir / "b"}, editor_command(dir, 0, true));
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out, "Record file " + (dir / "a") + " is unchanged\r\nRecord file " + (dir / "b") + " is unchanged\r\n");
}

// Many records in one run need no more memory than one: each is written
// (on DOS, where each is edited in turn, its names are given back).
TEST(Several, ManyRecordsInOneRun)
{
    temp_dir dir;
    write_file(dir / "edited", "X\r\nY\r\n");
    std::vector<std::string> records;
    for (char c = 'a'; c <= 'f'; ++c) {
        records.push_back(dir / std::string(1, c));
        write_file(records.back(), std::string("A\xfe") + c);
    }
    outcome o = edit(dir, records, editor_command(dir, 0, true));
    EXPECT_EQ(o.status, 0) << o.err;
    for (const std::string& r : records)
        EXPECT_EQ(read_file(r), "X\xfe" "Y");
    EXPECT_TRUE(nothing_left(dir));
}

// A text refused without a terminal keeps its own edit, in a folder of
// its own, and the others are still written.
TEST(Several, AKeptEditKeepsOnlyItsOwn)
{
    temp_dir dir;
    write_file(dir / "a", "A\xfe" "B");
    write_file(dir / "b", "C\xfe" "D");
    write_file(dir / "edited", "X\r\nY\r\n");
    // Another program changes a while its text is open, on every host.
    write_file(dir / "other", "changed");
    outcome o = edit(dir, {dir / "a", dir / "b"}, other_writer(dir, true, "in-place", dir / "a"));
    EXPECT_EQ(o.status, 255) << o.err;
    EXPECT_EQ(read_file(dir / "a"), "changed");
    EXPECT_EQ(read_file(dir / "b"), "X\xfe" "Y");
    const std::string text = kept_text(o.err);
    ASSERT_NE(text, "") << o.err;
    EXPECT_EQ(o.err, changed_message(dir / "a", text));
    EXPECT_EQ(o.out, "Record file " + (dir / "a") + " is unchanged, its edited text is kept in " + text +
                         "\r\nRecord file " + (dir / "b") + " is written\r\n");
    EXPECT_EQ(read_file(text), "X\r\nY\r\n");
    EXPECT_EQ(count_in(dir / "tmp"), 1);
}


} // namespace
