// fmedit on POSIX terms: a real editor, the shell that reads the editor's
// command, the permission bits of the record and of the text's folder, and
// a record in a folder that may not be written.
#include "fmedit.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using namespace testing_support;

unsigned mode_of(const std::string& name)
{
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct stat stat_of(const std::string& name)
{
    struct stat st = {};
    ::stat(name.c_str(), &st);
    return st;
}

// A shell script as an editor: its text is run with the text's name as $1.
std::string script(const temp_dir& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir / name;
    write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

// The files in a folder.
long count_in(const std::string& folder)
{
    return std::distance(std::filesystem::directory_iterator(host_path(folder)), std::filesystem::directory_iterator());
}

// The bytes of an extended attribute, or "" when the file has none of that
// name.
std::string attribute_of(const std::string& name, const char* attribute)
{
    char value[256];
    const ssize_t n = ::getxattr(name.c_str(), attribute, value, sizeof value);
    return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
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
}

// A command that the shell cannot find or run leaves nothing; a command
// that ends as the shell does then, 127, after it changed the text, keeps
// the edit.
TEST(Editor, ThatCannotBeStartedLeavesNothing)
{
    temp_dir dir;
    write_file(dir / "notrun", "#!/bin/sh\n");
    const struct {
        const char* name;
        std::string command;
        std::string ending; // what fmedit says after what the shell said, or "" for a kept edit
    } cases[] = {
        {"NotFound", "no-such-editor -x", "Cannot start editor no-such-editor -x; record file "},
        {"NotExecutable", dir / "notrun", "Cannot start editor " + (dir / "notrun") + "; record file "},
        {"EditedThen127", "sh -c 'echo X > \"$1\"; exit 127' sh", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "rec", "A\xfe" "B");
        outcome o = edit(dir, {dir / "rec"}, c.command);
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B");
        if (c.ending.empty()) {
            EXPECT_EQ(read_file(kept_text(o.err)), "X\n") << o.err;
            continue;
        }
        // The shell says what it could not find or run, and fmedit the rest.
        const std::size_t at = o.err.rfind(c.ending);
        EXPECT_NE(at, std::string::npos) << o.err;
        EXPECT_EQ(o.err.substr(at), c.ending + (dir / "rec") + " is unchanged\r\n");
        EXPECT_TRUE(nothing_left(dir));
    }
}

// A small file system of its own, mounted for one test and taken away with
// it.
struct small_disk {
    explicit small_disk(const std::string& folder, const char* size) : name(folder)
    {
        std::filesystem::create_directory(host_path(folder));
        const std::string options = std::string("size=") + size;
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~small_disk()
    {
        if (mounted)
            ::umount2(name.c_str(), MNT_DETACH);
    }
    std::string name;
    bool mounted = false;
};

// A record with a second name is written in place.  On a disk without the
// room for its new bytes, which the new record beside it took, it stays as
// it was under both names, nothing is left beside it, and the edit is kept.
TEST(Record, WrittenInPlaceOnAFullDiskStaysAsItWas)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a small file system";
    temp_dir dir;
    const small_disk disk(dir / "disk", "160k");
    if (!disk.mounted)
        GTEST_SKIP() << "a file system cannot be mounted here: " << std::strerror(errno);
    const std::string record = disk.name + "/rec", before = "ID\xfe" + std::string(60 * 1024, 'o');
    write_file(record, before);
    ASSERT_EQ(::link(record.c_str(), (disk.name + "/link").c_str()), 0);
    write_file(dir / "edited", "ID\r\n" + std::string(90 * 1024, 'n') + "\r\n");
    outcome o = edit(dir, {record}, editor_command(dir, 0, true));
    EXPECT_EQ(o.status, 255);
    const std::string text = kept_text(o.err);
    EXPECT_EQ(o.err, "The disk of record file " + record + " has no room for the new record; record file " + record +
                         " is unchanged, the edited text is kept in " + text + "\r\n");
    EXPECT_EQ(read_file(record), before);
    EXPECT_EQ(read_file(disk.name + "/link"), before);
    EXPECT_EQ(count_in(disk.name), 2);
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

    write_file(dir / "edited", "A\r\nD\r\n");
    o = edit(dir, {dir / "rec"}, editor_command(dir, 1, true));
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
// itself: it is refused before the editor runs, with nothing made.
TEST(Record, InAFolderThatMayNotBeWrittenIsRefusedBeforeTheEditor)
{
    temp_dir dir;
    const std::string folder = dir / "ro";
    std::filesystem::create_directory(host_path(folder));
    write_file(folder + "/rec", "ID\xfe" "CITY");
    ::chmod((folder + "/rec").c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    start_options ordinary;
    ordinary.as_ordinary_user = true;
    outcome o = edit(dir, {folder + "/rec"}, script(dir, "editor", "touch " + (dir / "ran") + "\n"), ordinary);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "Cannot write a new record file beside " + folder + "/rec\r\n");
    EXPECT_EQ(read_file(folder + "/rec"), "ID\xfe" "CITY");
    EXPECT_FALSE(std::filesystem::exists(host_path(dir / "ran")));
    EXPECT_TRUE(nothing_left(dir));
    EXPECT_EQ(count_in(folder), 1);
}

} // namespace

namespace {

// The shell of a script editor, as a line of its own: the pid of fmedit,
// the editor's parent, since a command of plain words starts without a
// shell between them.
const std::string fmedit_pid = "FMEDIT=$PPID\n";

// Two fmedit runs on one record: the second starts, and ends, while the
// first one's text is open.  Neither undoes the other: the second's edit
// stays, and the first is refused with its own edit kept.
TEST(AnotherWriter, TwoRunsOnOneRecord)
{
    temp_dir dir;
    write_file(dir / "rec", "ID\xfe" "NAME\xfd" "X\xfe" "CITY");
    const std::string inner = script(dir, "inner", "sed -i s/CITY/TOWN/ \"$1\"\n");
    const std::string outer = script(dir, "outer",
                                     "EDITOR=" + inner + " VISUAL= " + fmedit + " " + (dir / "rec") + " > " +
                                         (dir / "inner.out") + " || exit 9\nsed -i s/ID/KEY/ \"$1\"\n");
    outcome o = edit(dir, {dir / "rec"}, outer);
    EXPECT_EQ(read_file(dir / "inner.out"), "FMEDIT completed\r\n");
    EXPECT_EQ(read_file(dir / "rec"), "ID\xfe" "NAME\xfd" "X\xfe" "TOWN");
    EXPECT_EQ(o.status, 255);
    const std::string text = kept_text(o.err);
    EXPECT_EQ(o.err, "Record file " + (dir / "rec") +
                         " was changed by another program while it was edited; the edited text is kept in " + text +
                         "\r\n");
    EXPECT_EQ(read_file(text), "KEY\r\nNAME\xfd" "X\r\nCITY\r\n");
}

// Run as root, as a database's administrator edits its users' records: the
// new record keeps the owner, the group, the mode with its set-user-ID bit,
// the extended attributes and access list, and the other names of the
// record it replaces.  A record that is written in place keeps all of that
// by being the same file.
TEST(Root, TheRecordStaysWhatItWasButForItsBytes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // An access list that lets user 1001 write the file: version 2, then
    // the owner rw, user 1001 rw, the group r, the mask rw, others nothing.
    const unsigned char acl[] = {2, 0, 0, 0,
                                 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,
                                 2, 0, 6, 0, 0xe9, 3, 0, 0,
                                 4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,
                                 0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,
                                 0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    const std::string acl_bytes(reinterpret_cast<const char*>(acl), sizeof acl);
    const struct {
        const char* name;
        unsigned mode;
        bool link, user_attribute, access_list;
    } cases[] = {
        {"OwnedByNobody", 0640, false, false, false},
        {"SetUserId", 04755, false, false, false},
        {"SecondHardLink", 0640, true, false, false},
        {"UserAttribute", 0640, false, true, false},
        {"AccessList", 0640, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        ::chmod(dir.name().c_str(), 0777);
        const std::string rec = dir / "rec";
        write_file(rec, "A\xfe" "B\xfd" "C");
        ASSERT_EQ(::chown(rec.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(rec.c_str(), c.mode), 0);
        if (c.link)
            std::filesystem::create_hard_link(rec, dir / "other name");
        if (c.user_attribute && ::setxattr(rec.c_str(), "user.origin", "db", 2, 0) != 0)
            GTEST_SKIP() << "the file system keeps no extended attributes: " << std::strerror(errno);
        if (c.access_list &&
            ::setxattr(rec.c_str(), "system.posix_acl_access", acl_bytes.data(), acl_bytes.size(), 0) != 0)
            GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
        const struct stat before = stat_of(rec);
        write_file(dir / "edited", "A\r\nB\xfd" "D\r\n");
        outcome o = edit(dir, {rec}, editor_command(dir, 0, true));
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(read_file(rec), "A\xfe" "B\xfd" "D");
        const struct stat after = stat_of(rec);
        EXPECT_EQ(after.st_uid, 65534u);
        EXPECT_EQ(after.st_gid, 65534u);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        if (c.link) {
            EXPECT_EQ(read_file(dir / "other name"), "A\xfe" "B\xfd" "D");
        }
        if (c.user_attribute) {
            EXPECT_EQ(attribute_of(rec, "user.origin"), "db");
        }
        if (c.access_list) {
            EXPECT_EQ(attribute_of(rec, "system.posix_acl_access"), acl_bytes);
        }
        EXPECT_EQ(count_in(dir.name()), c.link ? 5 : 4) << "rec, edited, seen, tmp and the link alone";
    }
}

// A user who may write another user's record, but not give a file to that
// user, has it written in place: owner, group and mode stay.
TEST(Record, OfAnotherOwnerIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run as another user";
    temp_dir dir;
    ::chmod(dir.name().c_str(), 0777);
    const std::string rec = dir / "rec";
    write_file(rec, "A\xfe" "B\xfd" "C");
    ::chmod(rec.c_str(), 0666);
    const struct stat before = stat_of(rec);
    start_options ordinary;
    ordinary.as_ordinary_user = true;
    outcome o = edit(dir, {rec}, "sed -i s/C/D/", ordinary);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(rec), "A\xfe" "B\xfd" "D");
    const struct stat after = stat_of(rec);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(count_in(dir.name()), 3) << "rec, tmp and the program's copy alone";
}

// A hangup or a request to terminate while the editor runs waits for the
// editor; then nothing is written, and the message names the kept text.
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
        EXPECT_EQ(o.err, "Stopped by a signal; record file " + (dir / "rec") +
                             " is unchanged, the edited text is kept in " + text + "\r\n");
        EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "B\xfd" "C");
        EXPECT_EQ(read_file(text), "A\r\nB\xfd" "D\r\n");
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

// A FIFO is refused at once, though nothing writes it; a name of the
// system's longest is edited; a folder for temporary files whose name
// starts with "-" reaches the editor as no option; under a umask that
// leaves nothing, the folder is still made, and removed with a folder that
// the editor made in it.
TEST(Record, NamesAndFilesOfEveryKind)
{
    temp_dir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    outcome o = edit(dir, {dir / "fifo"}, editor_command(dir, 0, false));
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "Cannot open record file " + (dir / "fifo") + " for output\r\n");

    const std::string longest = dir / std::string(255, 'r');
    write_file(longest, "A\xfe" "B\xfd" "C");
    write_file(dir / "edited", "A\r\nB\xfd" "D\r\n");
    o = edit(dir, {longest}, editor_command(dir, 0, true));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(longest), "A\xfe" "B\xfd" "D");

    std::filesystem::create_directory(host_path(dir / "-t"));
    start_options dashed;
    dashed.folder = dir.name();
    dashed.environment = {"TMPDIR=-t"};
    write_file(dir / "rec", "A\xfe" "B");
    o = edit(dir, {"rec"}, "sed -i s/B/D/", dashed);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "D");
    EXPECT_EQ(count_in(dir / "-t"), 0);

    write_file(dir / "rec", "A\xfe" "B");
    o = run(dir, "/bin/sh", {"-c", "umask 0777; exec \"$0\" \"$@\"", fmedit, dir / "rec"},
            edit_options(dir, "mkdir \"$1.d\" && touch \"$1.d/swap\" && sed -i s/B/E/"));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "rec"), "A\xfe" "E");
    EXPECT_TRUE(nothing_left(dir));
}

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

// On a terminal a refused text may be edited again, as crontab -e offers;
// a text that lost its high bytes may be written all the same.  Anything
// but yes keeps the edit.
TEST(EditAgain, OnATerminalTheUserIsAsked)
{
    const struct {
        const char* name;
        const char* first;           // what the editor saves first; the good text after
        std::vector<std::string> answers;
        const char* refusal;
        int status;
        std::string after;
        const char* page = "none";
        const char* option = nullptr;
    } cases[] = {
        {"YesThenAGoodSave", "A\r\nB\x1a\r\n", {"y"}, "The edited text holds a Ctrl-Z", 0, "A\xfe" "B\xfd" "D"},
        {"No", "A\r\nB\x1a\r\n", {"n"}, "The edited text holds a Ctrl-Z", 255, "A\xfe" "B\xfd" "C"},
        {"HighBytesMeantToGo", "A\r\nBC\r\n", {"Y"},
         "The edited text holds none of the bytes from 0x80 up that the record held", 0, "A\xfe" "BC"},
        {"HighBytesEditedAgain", "A\r\nBC\r\n", {"n", "yes"},
         "The edited text holds none of the bytes from 0x80 up that the record held", 0, "A\xfe" "B\xfd" "D"},
        {"NoByteThenAGoodSave", "A\r\nB\u20ac\r\n", {"y"},
         "Line 2 of the edited text holds U+20AC (\u20ac), which code page 437 has no byte for", 0,
         "A\xfe" "B\xfd" "D", "437"},
        {"MarkerThenAGoodSave", "A\r\n=======\r\nB\xfd" "C\r\n", {"y"},
         "Line 2 of the edited text is a conflict marker: the conflict is not resolved", 0, "A\xfe" "B\xfd" "D", "none",
         "--conflict"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        write_file(dir / "rec", "A\xfe" "B\xfd" "C");
        write_file(dir / "first", c.first);
        const bool converted = std::string(c.page) != "none";
        write_file(dir / "good", converted ? "A\r\nB\u00b2D\r\n" : "A\r\nB\xfd" "D\r\n");
        const std::string editor = script(dir, "editor", "if [ -e " + (dir / "once") + " ]; then cp " +
                                                             (dir / "good") + " \"$1\"; else touch " +
                                                             (dir / "once") + "; cp " + (dir / "first") +
                                                             " \"$1\"; fi\n");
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
            EXPECT_NE(o.err.find("Edit the text again (y/n)? n\r\n" + std::string(c.refusal) + "; record file "),
                      std::string::npos) << o.err;
        } else {
            EXPECT_TRUE(nothing_left(dir));
        }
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
    EXPECT_EQ(o.err, "The copy of what record file " + (dir / "rec") +
                         " held when it was shown was changed in the text's folder; record file " + (dir / "rec") +
                         " is unchanged, the edited text is kept in " + text + "\r\n");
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
        EXPECT_EQ(o.err, "Cannot read the edited text; record file " + (dir / "rec") +
                             " is unchanged, the edited text is kept in " + text + "\r\n");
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
