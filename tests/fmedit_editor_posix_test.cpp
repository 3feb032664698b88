// fmedit on POSIX terms, the editor's run: real editors, the editor
// chosen and started as git starts one, the signals it starts with and the
// stops around it, the questions on a terminal, and editors that do
// something else to the text or its folder.
#include "fmedit.hpp"
#include "script_editor.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace testing_support;

// The shell of a script editor, as a line of its own: the pid of fmedit,
// the editor's parent, since a command of plain words starts without a
// shell between them.
const std::string fmedit_pid = "FMEDIT=$PPID\n";

// A run of fmedit on a terminal of its own that answers each question it
// asks with the next answer, and types keys once the terminal shows ready:
// the exit status, and all it wrote there.  A run that shows nothing for
// twenty seconds is ended.
outcome edit_on_terminal(const temp_dir& dir, const std::vector<std::string>& args, const std::string& editor,
                         const std::vector<std::string>& answers, start_options more = {},
                         const std::string& ready = "", const std::string& keys = "")
{
    const start_options how = edit_options(dir, editor, more);
    std::vector<char*> argv = {const_cast<char*>(fmedit.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        change_environment(how.environment);
        ::execv(fmedit.c_str(), argv.data());
        ::_exit(122);
    }
    std::string shown;
    std::size_t answered = 0;
    bool typed = keys.empty();
    char block[256];
    for (;;) {
        struct pollfd waiting = {terminal, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) != 1) {
            ADD_FAILURE() << "the terminal showed nothing more: " << shown;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = ::read(terminal, block, sizeof block);
        if (n <= 0)
            break;
        shown.append(block, static_cast<std::size_t>(n));
        if (!typed && shown.find(ready) != std::string::npos) {
            typed = ::write(terminal, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
            if (!typed)
                break;
        }
        std::size_t asked = 0;
        for (std::size_t at = 0; (at = shown.find("(y/n)? ", at)) != std::string::npos; at += 7)
            ++asked;
        for (; answered < asked && answered < answers.size(); ++answered) {
            const std::string line = answers[answered] + "\n";
            if (::write(terminal, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                break;
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", shown};
}

// vim with its defaults adds a final line end on save, and keeps the one
// it finds: either way the record comes back with one field changed.
struct vim_case {
    const char* name;
    std::string before, after;
};

CASE_TABLE(VimWithItsDefaults, vim_case);

TEST_P(VimWithItsDefaults, ChangesOneField)
{
    if (!exists("/usr/bin/vim"))
        GTEST_SKIP() << "vim is not installed";
    const vim_case& c = GetParam();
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

INSTANTIATE_TEST_SUITE_P(
    RealEditor, VimWithItsDefaults,
    ::testing::Values(vim_case{"LastLineEnded", "ID\xfe" "NAME\xfd" "ALIAS\xfe" "CITY", "ID\xfe" "NAME\xfd" "ALIAS\xfe" "NEW"},
                      vim_case{"EmptyLastField", "ID\xfe" "NAME\xfd" "ALIAS\xfe" "CITY\xfe",
                               "ID\xfe" "NAME\xfd" "ALIAS\xfe" "NEW\xfe"}),
    case_name);

// In a UTF-8 locale vim at its defaults reads the text as UTF-8, a letter
// and a value mark one character each, and what is typed lands as the code
// page's bytes; in the C locale the text holds the record's bytes.
TEST(RealEditor, VimShowsLettersAsLetters)
{
    if (!exists("/usr/bin/vim"))
        GTEST_SKIP() << "vim is not installed";
    temp_dir dir;
    write_file(dir / "rec", "ID\xfe" "Ren\x82\xfd" "X");
    start_options how;
    how.environment = {"HOME=" + dir.name(), "LC_ALL=C.UTF-8", "FMEDIT_CODE_PAGE=437"};
    outcome o = edit(dir, {dir / "rec"}, "vim -es -c '2s/^Ren.\\(.\\)/H\u00e9l\u00e8ne\\1\u00b2/' -c wq", how);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "ID\xfe" "H\x82l\x8an" "e\xfd\xfd" "X");

    how.environment = {"LC_ALL=C", "FMEDIT_CODE_PAGE=437"};
    o = edit(dir, {dir / "rec"}, editor_command(dir, 0, false), how);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "seen"), "ID\r\nH\x82l\x8an" "e\xfd\xfd" "X\r\n");
    EXPECT_TRUE(nothing_left(dir));
}

// The editor's character set is the locale's, whatever it is; where the
// locale named cannot be set (it is not installed), its name says the set,
// and a name without one means the C locale's bytes.  The record's
// letters are shown in that set and what is typed lands as the code
// page's bytes; a letter the set lacks is refused before the editor, and
// a set that cannot be converted before anything is read.
struct locale_case {
    const char* name;
    std::vector<std::string> environment; // beside FMEDIT_CODE_PAGE=437, LC_ALL, LC_CTYPE and LANG unset
    std::string record;
    std::string seen;   // the text shown; "" when refused
    std::string edited; // what the editor saves
    std::string after;  // the record after, or the message of the refusal
};

CASE_TABLE(Locale, locale_case);

// A locale of Latin-1 made for the test, where localedef can make one:
// the folder that LOCPATH is to name, or "" when it cannot.
std::string latin1_locale(const temp_dir& dir)
{
    const std::string folder = dir / "locales";
    const std::string command = "localedef -i en_US -f ISO-8859-1 " + folder + "/en_US.ISO-8859-1 > /dev/null 2>&1";
    std::filesystem::create_directory(host_path(folder));
    return std::system(command.c_str()) == 0 ? folder : "";
}

TEST_P(Locale, TheEditorsCharacterSetIsTheLocales)
{
    const locale_case& c = GetParam();
    temp_dir dir;
    std::vector<std::string> environment = {"LC_ALL", "LC_CTYPE", "LANG", "FMEDIT_CODE_PAGE=437"};
    for (const std::string& e : c.environment) {
        if (e != "LOCPATH")
            environment.push_back(e);
        else if (const std::string folder = latin1_locale(dir); !folder.empty())
            environment.push_back("LOCPATH=" + folder);
        else
            GTEST_SKIP() << "localedef cannot make a locale of ISO-8859-1 here (the package locales is missing)";
    }
    write_file(dir / "rec", c.record);
    write_file(dir / "edited", c.edited);
    start_options how;
    how.environment = environment;
    outcome o = edit(dir, {dir / "rec"}, editor_command(dir, 0, true), how);
    if (c.seen.empty()) {
        std::string message = c.after;
        if (const std::size_t at = message.find('%'); at != std::string::npos)
            message.replace(at, 1, dir / "rec");
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.err, message + "\r\n");
        EXPECT_EQ(read_file(dir / "rec"), c.record);
        EXPECT_FALSE(exists(dir / "seen"));
        EXPECT_TRUE(nothing_left(dir));
        return;
    }
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "seen"), c.seen);
    EXPECT_EQ(read_file(dir / "rec"), c.after);
    EXPECT_TRUE(nothing_left(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Locale,
    ::testing::Values(
        locale_case{"Utf8NotInstalled", {"LANG=xx_XX.UTF-8"}, "ID\xfe" "Ren\x82", "ID\r\nRen\u00e9\r\n",
                    "ID\r\nH\u00e9l\u00e8ne\r\n", "ID\xfe" "H\x82l\x8an" "e"},
        locale_case{"Latin1NotInstalled", {"LC_ALL=xx_XX.ISO-8859-1@euro"}, "ID\xfe" "Ren\x82",
                    "ID\r\nRen\xe9\r\n", "ID\r\nH\xe9l\xe8ne\r\n", "ID\xfe" "H\x82l\x8an" "e"},
        locale_case{"Latin1Installed", {"LOCPATH", "LC_ALL=en_US.ISO-8859-1"}, "ID\xfe" "Ren\x82",
                    "ID\r\nRen\xe9\r\n", "ID\r\nH\xe9l\xe8ne\r\n", "ID\xfe" "H\x82l\x8an" "e"},
        locale_case{"Koi8r", {"LC_CTYPE=ru_RU.KOI8-R", "FMEDIT_CODE_PAGE=866"}, "\x86\xfe" "X",
                    "\xf6\r\nX\r\n", "\xf6\xa3\r\nX\r\n", "\x86\xf1\xfe" "X"},
        locale_case{"NameWithoutASet", {"LANG=xx_XX"}, "ID\xfe" "Ren\x82", "ID\r\nRen\x82\r\n",
                    "ID\r\nRen\x82S\r\n", "ID\xfe" "Ren\x82S"},
        locale_case{"LetterTheSetLacks", {"LC_ALL=xx_XX.ISO-8859-1"}, "ID\xfe" "A\xfe" "\xb0", "", "",
                    "Record file %, field 3, holds the byte 0xB0, U+2591 in code page 437, which the editor's "
                    "character set ISO-8859-1 lacks; a UTF-8 locale, or --code-page=none, edits it"},
        locale_case{"SetUnknown", {"LC_ALL=xx_XX.NO-SUCH-SET"}, "ID", "", "",
                    "The editor's character set NO-SUCH-SET cannot be converted on this system; a UTF-8 locale, or "
                    "--code-page=none, edits the record"},
        locale_case{"SetOfSeveralBytes", {"LC_ALL=ja_JP.EUC-JP"}, "ID", "", "",
                    "The editor's character set EUC-JP cannot be converted on this system; a UTF-8 locale, or "
                    "--code-page=none, edits the record"}),
    case_name);

// The command is read by the shell, as git reads it: VISUAL comes first,
// then EDITOR, then vi on the PATH; a word of the shell's own runs in it,
// and ":" edits nothing.
struct choice_case {
    const char* name;
    std::vector<std::string> (*environment)(const temp_dir&);
    std::string after;
};

CASE_TABLE(ChosenEditor, choice_case);

TEST_P(ChosenEditor, AsGitChoosesIt)
{
    const choice_case& c = GetParam();
    temp_dir dir;
    std::filesystem::create_directory(host_path(dir / "bin"));
    write_file(dir / "bin/vi", "#!/bin/sh\nprintf 'VI\\r\\n' > \"$1\"\n");
    std::filesystem::permissions(host_path(dir / "bin/vi"), std::filesystem::perms::owner_all);
    write_file(dir / "edited", "VISUAL\r\n");
    write_file(dir / "rec", "A\xfe" "B");
    start_options how;
    how.environment = c.environment(dir);
    outcome o = edit(dir, {dir / "rec"}, "false", how);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenEditor,
    ::testing::Values(
        choice_case{"VisualFirst",
                    [](const temp_dir& d) {
                        return std::vector<std::string>{"VISUAL=" + editor_command(d, 0, true), "EDITOR=false"};
                    },
                    "VISUAL"},
        choice_case{"ShellWord",
                    [](const temp_dir& d) {
                        return std::vector<std::string>{"EDITOR=exec " + editor_command(d, 0, true)};
                    },
                    "VISUAL"},
        choice_case{"ColonEditsNothing", [](const temp_dir&) { return std::vector<std::string>{"EDITOR=:"}; },
                    "A\xfe" "B"},
        choice_case{"EmptyVisualIsUnset",
                    [](const temp_dir&) {
                        return std::vector<std::string>{"VISUAL=", "EDITOR=printf 'EDITOR\\r\\n' >"};
                    },
                    "EDITOR"},
        choice_case{"ViLast",
                    [](const temp_dir& d) {
                        return std::vector<std::string>{"EDITOR", "PATH=" + (d / "bin") + ":/usr/bin:/bin"};
                    },
                    "VI"}),
    case_name);

// A command that the shell cannot find or run leaves nothing; a command
// that ends as the shell does then, 127, after it changed the text, keeps
// the edit.
struct unstarted_case {
    const char* name;
    std::string (*command)(const temp_dir&);
    bool edited; // it ran and changed the text, which is kept
};

CASE_TABLE(UnstartedEditor, unstarted_case);

TEST_P(UnstartedEditor, LeavesNothing)
{
    const unstarted_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "notrun", "#!/bin/sh\n");
    write_file(dir / "rec", "A\xfe" "B");
    const std::string command = c.command(dir);
    outcome o = edit(dir, {dir / "rec"}, command);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B");
    if (c.edited) {
        EXPECT_EQ(read_file(kept_text(o.err)), "X\n") << o.err;
        return;
    }
    // The shell says what it could not find or run, and fmedit the rest.
    const std::string ending = "Cannot start editor " + command + "; record file ";
    const std::size_t at = o.err.rfind(ending);
    EXPECT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.substr(at), ending + (dir / "rec") + " is unchanged\r\n");
    EXPECT_TRUE(nothing_left(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnstartedEditor,
    ::testing::Values(
        unstarted_case{"NotFound", [](const temp_dir&) { return std::string("no-such-editor -x"); }, false},
        unstarted_case{"NotExecutable", [](const temp_dir& d) { return d / "notrun"; }, false},
        unstarted_case{"EditedThen127",
                       [](const temp_dir&) { return std::string("sh -c 'echo X > \"$1\"; exit 127' sh"); }, true}),
    case_name);

// A hangup or a request to terminate while the editor runs waits for the
// editor; then nothing is written, and the message names the kept text and
// the command that finishes the edit.
TEST(Stops, WhileTheEditorRunsKeepTheEdit)
{
    for (const char* sig : {"HUP", "TERM"}) {
        SCOPED_TRACE(sig);
        temp_dir dir;
        write_file(dir / "rec", "A\xfe" "B\xfd" "C");
        const std::string editor = script(dir, "editor", fmedit_pid + "sed -i s/C/D/ \"$1\"\nkill -" +
                                                             std::string(sig) + " $FMEDIT\nsleep 0.2\n");
        outcome o = edit(dir, {dir / "rec"}, editor);
        const std::string text = kept_text(o.err);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.err, kept_message("Stopped by a signal", dir / "rec", text));
        EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B\xfd" "C");
        EXPECT_EQ(read_file(text), "A\r\nB\xfd" "D\r\n");
        // The command the message names finishes the edit.
        o = edit(dir, {"--resume", text, dir / "rec"}, ":");
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B\xfd" "D");
        EXPECT_TRUE(nothing_left(dir));
    }
}

// Interrupts that start once the new record is being written beside a
// large record, and keep coming: the run ends on them, with the old record
// whole and nothing beside it.
TEST(Stops, WhileTheRecordIsWrittenLeaveNothingBesideIt)
{
    temp_dir dir;
    std::string big;
    for (int i = 0; i < 400000; ++i)
        big += "FIELD\xfd" "VALUE\xfd" "NUMBER " + std::to_string(i) + "\xfe";
    write_file(dir / "rec", big);
    const std::string editor =
        script(dir, "editor", fmedit_pid + "printf 'MORE\\r\\n' >> \"$1\"\n"
                              "(while kill -0 $FMEDIT 2>/dev/null; do for f in " + dir.name() + "/fmedit.*.new; do "
                              "[ -e \"$f\" ] && break 2; done; done\n"
                              "while kill -INT $FMEDIT 2>/dev/null; do sleep 0.01; done) &\n");
    outcome o = edit(dir, {dir / "rec"}, editor);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err.rfind("Stopped by a signal; record file ", 0), 0u) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), big);
    EXPECT_EQ(count_in(dir.name()), 3) << "rec, editor and tmp alone";
}

// On a terminal a refused text may be edited again, as crontab -e offers;
// a text that lost its high bytes, or that leaves the record with no
// bytes, may be written all the same, but only when nothing else refuses
// it.  Anything but y or yes keeps the edit.
struct again_case {
    const char* name;
    std::string first; // what the editor saves first; the good text after
    std::vector<std::string> answers;
    const char* refusal;
    int status;
    std::string after;
    const char* page = "none";
    const char* option = nullptr;
};

CASE_TABLE(EditAgain, again_case);

TEST_P(EditAgain, OnATerminalTheUserIsAsked)
{
    const again_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B\xfd" "C");
    write_file(dir / "first", c.first);
    const bool converted = std::string(c.page) != "none";
    write_file(dir / "good", converted ? "A\r\nB\u00b2D\r\n" : "A\r\nB\xfd" "D\r\n");
    const std::string editor = script(dir, "editor", "if [ -e " + (dir / "once") + " ]; then cp " +
                                                         (dir / "good") + " \"$1\"; else touch " + (dir / "once") +
                                                         "; cp " + (dir / "first") + " \"$1\"; fi\n");
    start_options how;
    how.environment = {"LC_ALL=C.UTF-8", "FMEDIT_CODE_PAGE=" + std::string(c.page)};
    std::vector<std::string> args = {dir / "rec"};
    if (c.option != nullptr)
        args.insert(args.begin(), c.option);
    outcome o = edit_on_terminal(dir, args, editor, c.answers, how);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), c.after);
    EXPECT_NE(o.err.find(std::string(c.refusal) + "\r\r\n"), std::string::npos) << o.err;
    if (c.status != 0) {
        EXPECT_NE(o.err.find("Edit the text again (y/n)? " + c.answers.back() + "\r\n" + c.refusal + "; record file "),
                  std::string::npos) << o.err;
    } else {
        EXPECT_TRUE(nothing_left(dir));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditAgain,
    ::testing::Values(
        again_case{"YesThenAGoodSave", "A\r\nB\x1a\r\n", {"y"}, "Line 2 of the edited text holds a Ctrl-Z", 0,
                   "A\xfe" "B\xfd" "D"},
        again_case{"No", "A\r\nB\x1a\r\n", {"n"}, "Line 2 of the edited text holds a Ctrl-Z", 255, "A\xfe" "B\xfd" "C"},
        again_case{"HighBytesMeantToGo", "A\r\nBC\r\n", {"Y"},
                   "The edited text holds none of the bytes from 0x80 up that the record held", 0, "A\xfe" "BC"},
        again_case{"HighBytesEditedAgain", "A\r\nBC\r\n", {"n", "yes"},
                   "The edited text holds none of the bytes from 0x80 up that the record held", 0,
                   "A\xfe" "B\xfd" "D"},
        again_case{"NoByteThenAGoodSave", "A\r\nB\u20ac\r\n", {"y"},
                   "Line 2 of the edited text holds U+20AC (\u20ac), which code page 437 has no byte for", 0,
                   "A\xfe" "B\xfd" "D", "437"},
        again_case{"MarkerThenAGoodSave", "A\r\n=======\r\nB\xfd" "C\r\n", {"y"},
                   "Line 2 of the edited text is a conflict marker: the conflict is not resolved", 0,
                   "A\xfe" "B\xfd" "D", "none", "--conflict"},
        // A marker is refused before the loss of the high bytes is
        // offered: yes edits again.
        again_case{"MarkerAndHighBytesGone", "A\r\n<<<<<<< ours\r\nBC\r\n", {"y"},
                   "Line 2 of the edited text is a conflict marker: the conflict is not resolved", 0,
                   "A\xfe" "B\xfd" "D", "none", "--conflict"},
        again_case{"MarkerBehindAByteOrderMark", "\xef\xbb\xbf<<<<<<< ours\r\nB\u00b2C\r\n", {"n"},
                   "Line 1 of the edited text is a conflict marker: the conflict is not resolved", 255,
                   "A\xfe" "B\xfd" "C", "437", "--conflict"},
        again_case{"NulsMeant", std::string("A\0\nB\xfd\0\n", 7), {"y"},
                   "Line 1 of the edited text holds a NUL byte, and the text as shown held none: it may have been "
                   "saved as UTF-16",
                   0, std::string("A\0\xfe" "B\xfd\0", 6)},
        again_case{"NulsEditedAgain", std::string("\0A\0\n\0B\xfd\0\n", 9), {"n", "y"},
                   "Line 1 of the edited text holds a NUL byte, and the text as shown held none: it may have been "
                   "saved as UTF-16",
                   0, "A\xfe" "B\xfd" "D"},
        again_case{"EmptiedMeant", "", {" Yes "}, "The edited text leaves the record with no bytes at all", 0, ""},
        again_case{"EmptiedNotMeant", "", {"n", "n"}, "The edited text leaves the record with no bytes at all",
                   255, "A\xfe" "B\xfd" "C"},
        again_case{"AnswerNotYes", "A\r\nB\x1a\r\n", {"yy"}, "Line 2 of the edited text holds a Ctrl-Z", 255,
                   "A\xfe" "B\xfd" "C"}),
    case_name);

// Keys typed while the editor ran, before the question was asked, are no
// answer to it: only what is typed after it counts.
TEST(EditAgain, KeysTypedAheadAreNoAnswer)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B\xfd" "C");
    const std::string editor =
        script(dir, "editor", "printf 'A\\r\\nBC\\r\\n' > \"$1\"; echo EDITING; sleep 1\n");
    outcome o = edit_on_terminal(dir, {dir / "rec"}, editor, {"n", "n"}, {}, "EDITING", "y2G$xx:wq\ny\n");
    EXPECT_EQ(o.status, 255) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B\xfd" "C");
    EXPECT_NE(o.err.find("Write the record without them (y/n)? n\r\n"), std::string::npos) << o.err;
}

// Where editors take several texts, the texts of every record go to one
// run of the editor, as sudoedit gives them, but for a record that a link
// names again; a text refused on a terminal is edited again on its own,
// with its own question, which names its record, as its refusal does.
TEST(Several, TextsGoToOneRunOfTheEditor)
{
    temp_dir dir;
    write_file(dir / "a", "A\xfe" "B");
    write_file(dir / "b", "C\xfe" "D");
    ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "link").c_str()), 0);
    const std::string editor = script(dir, "editor",
                                      "echo $# >> " + (dir / "runs") +
                                          "\nif [ $# -eq 2 ]; then printf 'X\\r\\nY\\032\\r\\n' > \"$1\"; "
                                          "printf 'C\\r\\nE\\r\\n' > \"$2\"; else printf 'X\\r\\nY\\r\\n' > \"$1\"; fi\n");
    outcome o = edit_on_terminal(dir, {dir / "a", dir / "link", dir / "b"}, editor, {"y"});
    EXPECT_EQ(o.status, 255) << o.err;
    EXPECT_EQ(read_file(dir / "runs"), "2\n1\n");
    EXPECT_EQ(read_file(dir / "a"), "X\xfe" "Y");
    EXPECT_EQ(read_file(dir / "b"), "C\xfe" "E");
    EXPECT_NE(o.err.find("Line 2 of the edited text of record file " + (dir / "a") + " holds a Ctrl-Z\r\r\nEdit the text of record file " +
                         (dir / "a") + " again (y/n)? y\r\n"),
              std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Record file " + (dir / "a") + " is written\r\r\nRecord file " + (dir / "link") +
                         " is not edited\r\r\nRecord file " + (dir / "b") + " is written\r\r\n"),
              std::string::npos) << o.err;
    EXPECT_TRUE(nothing_left(dir));
}

// Another program writes the record while its text is open: on a
// terminal the two changes are merged by field, once the user says so, and
// where both changed one field the user edits the text that holds both,
// between conflict markers, which are refused as with --conflict.
struct merge_case {
    const char* name;
    const char* other;  // what the other program writes into the record
    const char* first;  // what the editor saves first
    const char* second; // and then, when it runs again; nullptr to leave the text as it is
    std::vector<std::string> answers;
    const char* said;
    int status;
    std::string after;
};

CASE_TABLE(MergedOnATerminal, merge_case);

TEST_P(MergedOnATerminal, FieldByField)
{
    const merge_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B\xfe" "C");
    write_file(dir / "other", c.other);
    write_file(dir / "first", c.first);
    write_file(dir / "second", c.second != nullptr ? c.second : "");
    const std::string second = c.second != nullptr ? "cp " + (dir / "second") + " \"$1\"" : ":";
    const std::string editor =
        script(dir, "editor", "if [ -e " + (dir / "once") + " ]; then cp \"$1\" " + (dir / "seen") + "; " + second +
                                  "; else touch " + (dir / "once") + "; cp " + (dir / "other") + " " + (dir / "rec") +
                                  "; cp " + (dir / "first") + " \"$1\"; fi\n");
    outcome o = edit_on_terminal(dir, {dir / "rec"}, editor, c.answers);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), c.after);
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    if (c.status == 0) {
        EXPECT_TRUE(nothing_left(dir));
    }
    if (c.second != nullptr) {
        EXPECT_EQ(read_file(dir / "seen"), "A\r\n<<<<<<< edited\r\nX\r\n=======\r\nY\r\n>>>>>>> written meanwhile\r\nC\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergedOnATerminal,
    ::testing::Values(
        merge_case{"BothWritten", "A\xfe" "B\xfe" "Z", "X\r\nB\r\nC\r\n", nullptr, {"y"},
                   "in field 3, and the two changes merge\r\r\nWrite the record with both changes (y/n)? y", 0,
                   "X\xfe" "B\xfe" "Z"},
        merge_case{"NotWritten", "A\xfe" "B\xfe" "Z", "X\r\nB\r\nC\r\n", nullptr, {"n"},
                   "was changed by another program while it was edited; the edited text is kept in ", 255,
                   "A\xfe" "B\xfe" "Z"},
        merge_case{"ConflictEditedAgain", "A\xfe" "Y\xfe" "C", "A\r\nX\r\nC\r\n", "A\r\nXY\r\nC\r\n", {},
                   "in field 2; the edit changed field 2 too: the text holds both, between conflict markers", 0,
                   "A\xfe" "XY\xfe" "C"},
        merge_case{"ConflictLeftAsItWas", "A\xfe" "Y\xfe" "C", "A\r\nX\r\nC\r\n", nullptr, {"n"},
                   "Line 2 of the edited text is a conflict marker: the conflict is not resolved; record file ", 255,
                   "A\xfe" "Y\xfe" "C"}),
    case_name);

// A merge declined keeps the edit with the command that finishes it; that
// command, answered yes, merges the two changes and writes them.
TEST(MergedOnATerminal, ADeclinedMergeIsFinishedByItsCommand)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B\xfe" "C");
    const std::string editor = script(dir, "editor", "if [ ! -e " + (dir / "once") + " ]; then touch " + (dir / "once") +
                                                         "; printf 'A\\376B\\376Z' > " + (dir / "rec") +
                                                         "; printf 'X\\r\\nB\\r\\nC\\r\\n' > \"$1\"; fi\n");
    outcome o = edit_on_terminal(dir, {dir / "rec"}, editor, {"n"});
    EXPECT_EQ(o.status, 255) << o.err;
    const std::string mark = "; to finish it: fmedit ";
    const std::size_t at = o.err.find(mark);
    ASSERT_NE(at, std::string::npos) << o.err;
    std::vector<std::string> args;
    const std::string command = o.err.substr(at + mark.size(), o.err.find('\r', at) - at - mark.size());
    for (std::size_t from = 0, to; from < command.size(); from = to + 1) {
        to = command.find(' ', from);
        to = to == std::string::npos ? command.size() : to;
        args.push_back(command.substr(from, to - from));
    }
    o = edit_on_terminal(dir, args, editor, {"y"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "X\xfe" "B\xfe" "Z");
    EXPECT_TRUE(nothing_left(dir));
}

// Another user who may write the record's folder puts a link in the
// record's place while it is edited, or makes the link it was named by
// lead elsewhere, or puts there a hard link to a file of theirs: the
// record is "replaced", never merged into nor written, even where the user
// would say yes to a merge, and the other file stays as it was.
TEST(Replaced, NeitherMergedIntoNorWritten)
{
    const struct {
        const char* name;
        const char* named;   // the record's name, in the folder
        const char* replace; // the shell's words that replace it, in the folder
    } cases[] = {
        {"LinkWhereThereWasNone", "rec", "rm rec && ln -s other rec"},
        {"LinkLedElsewhere", "link", "rm link && ln -s other link"},
        {"HardLinkInItsPlace", "rec", "rm rec && ln other rec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        const std::string other = "A\xfe" "B\xfe" "THEIRS";
        write_file(dir / "rec", "A\xfe" "B\xfe" "C");
        write_file(dir / "other", other);
        std::filesystem::create_symlink("rec", host_path(dir / "link"));
        const std::string editor = script(dir, "editor", "printf 'X\\r\\nB\\r\\nC\\r\\n' > \"$1\"\ncd " + dir.name() +
                                                             " && " + c.replace + "\n");
        outcome o = edit_on_terminal(dir, {dir / c.named}, editor, {"y", "y"});
        EXPECT_EQ(o.status, 255) << o.err;
        EXPECT_EQ(read_file(dir / "other"), other);
        const std::string record = dir / c.named;
        // The terminal shows each line end as CR CR LF; nothing is asked.
        std::string err = o.err;
        for (std::size_t at = 0; (at = err.find("\r\r\n", at)) != std::string::npos;)
            err.erase(at, 1);
        const std::string text = kept_text(err);
        EXPECT_EQ(err, kept_message("Record file " + record + " was replaced while it was edited: its name now "
                                    "leads to another file through a link, or to a file of another kind",
                                    record, text));
        EXPECT_EQ(read_file(text), "X\r\nB\r\nC\r\n");
    }
}

// nano at its defaults, typed into on a terminal: the text in UTF-8, the
// line ends it found kept, a letter and a value mark typed at the end of
// the second line land as the code page's bytes.
TEST(RealEditor, NanoTypedIntoOnATerminal)
{
    if (!exists("/usr/bin/nano"))
        GTEST_SKIP() << "nano is not installed";
    temp_dir dir;
    write_file(dir / "rec", "ID\xfe" "Ren\x82\xfe" "X");
    start_options how;
    how.environment = {"HOME=" + dir.name(), "TERM=xterm", "LC_ALL=C.UTF-8", "FMEDIT_CODE_PAGE=437"};
    const std::string down = "\x1b[B", end_of_line = "\x05", save = "\x13", leave = "\x18";
    outcome o = edit_on_terminal(dir, {dir / "rec"}, "nano", {}, how, "Read 3 lines",
                                 down + end_of_line + "\u00e9\u00b2" + save + leave);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "ID\xfe" "Ren\x82\x82\xfd\xfe" "X");
    EXPECT_TRUE(nothing_left(dir));
}

// A command of plain words starts the editor with no shell between them:
// Ctrl-C on the terminal reaches the editor alone, and a line editor that
// takes the key and goes on saves its edit.
TEST(Editor, CtrlCIsTheEditorsOwn)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B");
    const std::string editor = script(dir, "editor", "trap 'echo caught' INT\necho ready\nread line\n"
                                                      "sed -i s/B/C/ \"$1\"\n");
    outcome o = edit_on_terminal(dir, {dir / "rec"}, editor, {}, {}, "ready", "\x03go\n");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "C");
    EXPECT_TRUE(nothing_left(dir));
}

// Started by a program that left SIGCHLD ignored, fmedit still learns how
// its editor ended; the editor gets the file size signal as the user had
// it, whatever fmedit does with it meanwhile.
TEST(Editor, StartsWithTheSignalsTheUserHad)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B");
    const std::string editor = script(dir, "editor", "grep SigIgn /proc/self/status > " + (dir / "ignored") +
                                                      "\nsed -i s/B/C/ \"$1\"\n");
    outcome o = run(dir, "/usr/bin/perl", {"-e", "$SIG{CHLD} = 'IGNORE'; exec @ARGV or exit 122", fmedit, dir / "rec"},
                    edit_options(dir, editor));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "FMEDIT completed\r\n");
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "C");
    const std::string ignored = read_file(dir / "ignored");
    ASSERT_EQ(ignored.rfind("SigIgn:\t", 0), 0u) << ignored;
    const unsigned long long mask = std::stoull(ignored.substr(8), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGXFSZ - 1)), 0u) << ignored;
}

// An editor's command that runs over every file of the text's folder
// rewrites fmedit's copy of what was shown too: fmedit finds out, and keeps
// the edit rather than take it for no edit at all.
TEST(Editor, ThatRewritesTheTextsFolderLosesNoEdit)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B");
    outcome o = edit(dir, {dir / "rec"}, "sed -i s/B/X/ \"$(dirname \"$1\")\"/*");
    const std::string text = kept_text(o.err);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, kept_message("The copy of what record file " + (dir / "rec") +
                                      " held when it was shown was changed in the text's folder",
                                  dir / "rec", text));
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B");
    EXPECT_EQ(read_file(text), "A\r\nX\r\n");
}

// A text that the editor left as something other than a plain file, a link
// to an endless device or a FIFO, is not read: the record stays, and the
// message says where the text was.
TEST(Editor, ThatLeavesNoPlainFileIsNotFollowed)
{
    for (const char* leaves : {"ln -sf /dev/zero \"$1\"", "rm \"$1\" && mkfifo \"$1\""}) {
        SCOPED_TRACE(leaves);
        temp_dir dir;
        write_file(dir / "rec", "A\xfe" "B");
        outcome o = edit(dir, {dir / "rec"}, script(dir, "editor", std::string(leaves) + "\n"));
        const std::string text = kept_text(o.err);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.err, kept_message("Cannot read the edited text", dir / "rec", text));
        EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B");
    }
}

// Folders that the editor left in the text's folder go with it, also one
// it closed to writing or to everything, whoever runs fmedit.
TEST(Editor, ThatLeavesClosedFoldersLeavesNothing)
{
    temp_dir dir;
    write_file(dir / "rec", "A\xfe" "B");
    write_file(dir / "edited", "A\r\nC\r\n");
    const std::string closes = "f=$(dirname \"$1\")\nmkdir -p \"$f/ro/in\" \"$f/none/in\"\ntouch \"$f/ro/x\" "
                               "\"$f/ro/in/y\" \"$f/none/z\"\nchmod 500 \"$f/ro/in\" \"$f/ro\"\nchmod 0 \"$f/none\"\n"
                               "cp " + (dir / "edited") + " \"$1\"\n";
    start_options how;
    how.as_ordinary_user = true;
    ::chmod(dir.path().c_str(), 0777);
    ::chmod((dir / "rec").c_str(), 0666);
    outcome o = edit(dir, {dir / "rec"}, script(dir, "editor", closes), how);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "C");
    EXPECT_TRUE(nothing_left(dir));
}

// An editor that put another folder, or a link to one, in place of the
// text's folder: fmedit writes nothing there, and says what happened.
TEST(Editor, ThatMovesTheTextsFolderIsNotFollowed)
{
    for (const char* puts : {"ln -s \"$1\"", "mkdir"}) {
        SCOPED_TRACE(puts);
        temp_dir dir;
        write_file(dir / "rec", "A\xfe" "B");
        const std::string other = dir / "other";
        std::filesystem::create_directory(host_path(other));
        const std::string editor = script(dir, "editor",
                                          "f=$(dirname \"$2\")\necho C >> \"$2\"\nmv \"$f\" \"$f.moved\"\n" +
                                              std::string(puts) + " \"$f\"\n");
        outcome o = edit(dir, {dir / "rec"}, editor + " " + other);
        const std::size_t end = o.err.find(' ', 11);
        const std::string folder = end == std::string::npos ? "" : o.err.substr(11, end - 11);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.err, "The folder " + folder +
                             " of the edited text was moved or replaced while it was edited; record file " +
                             (dir / "rec") + " is unchanged\r\n");
        EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B");
        EXPECT_EQ(count_in(other), 0);
        EXPECT_EQ(read_file(folder + ".moved/rec.txt"), "A\r\nB\r\nC\n");
    }
}

} // namespace
