// fmedit on POSIX terms, the record: put in place however it is named,
// owned, linked, held by another run or kept, the permission bits of the
// record and of the text's folder, a full disk, and a record in a folder
// that may not be written.
#include "fmedit.hpp"
#include "script_editor.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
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

// The bytes of an extended attribute, or "" when the file has none of that
// name.
std::string attribute_of(const std::string& name, const char* attribute)
{
    char value[256];
    const ssize_t n = ::getxattr(name.c_str(), attribute, value, sizeof value);
    return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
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
    EXPECT_EQ(o.err, kept_message("The disk of record file " + record + " has no room for the new record", record, text));
    EXPECT_EQ(read_file(record), before);
    EXPECT_EQ(read_file(disk.name + "/link"), before);
    EXPECT_EQ(count_in(disk.name), 2);
}

// A folder for temporary files on a full disk: the message names what
// could not be written there, the copy of the record, and why, never the
// record, which was read; nothing is left.
TEST(Record, ATemporaryFolderOnAFullDiskIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a small file system";
    temp_dir dir;
    const small_disk disk(dir / "disk", "64k");
    if (!disk.mounted)
        GTEST_SKIP() << "a file system cannot be mounted here: " << std::strerror(errno);
    const std::string record = dir / "rec";
    write_file(record, "ID\xfe" + std::string(200 * 1024, 'o'));
    start_options how;
    how.environment = {"TMPDIR=" + disk.name};
    outcome o = edit(dir, {record}, editor_command(dir, 0, false), how);
    EXPECT_EQ(o.status, 255);
    const std::string start = "Cannot write a copy of record file " + record + " in the folder " + disk.name + "/fmedit.";
    EXPECT_EQ(o.err.substr(0, start.size()), start) << o.err;
    const std::string end = " of its text: the disk is full\r\n";
    ASSERT_GT(o.err.size(), end.size());
    EXPECT_EQ(o.err.substr(o.err.size() - end.size()), end) << o.err;
    EXPECT_FALSE(exists(dir / "seen"));
    EXPECT_EQ(count_in(disk.name), 0);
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

// A folder where files may be made but not removed (append-only) would
// keep every new record made in it beside the record: the record is
// refused before the editor runs, and the empty file that found it out is
// named.
TEST(Record, InAFolderThatKeepsWhatIsMadeInItIsRefused)
{
    temp_dir dir;
    const std::string folder = dir / "kept";
    std::filesystem::create_directory(host_path(folder));
    write_file(folder + "/rec", "ID\xfe" "CITY");
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    int flags = 0;
    const bool kept = ::ioctl(held, FS_IOC_GETFLAGS, &flags) == 0 &&
                      (flags |= FS_APPEND_FL, ::ioctl(held, FS_IOC_SETFLAGS, &flags) == 0);
    if (!kept) {
        ::close(held);
        GTEST_SKIP() << "no append-only folder here: " << std::strerror(errno);
    }
    outcome o = edit(dir, {folder + "/rec"}, script(dir, "editor", "touch " + (dir / "ran") + "\n"));
    flags &= ~FS_APPEND_FL;
    ::ioctl(held, FS_IOC_SETFLAGS, &flags);
    ::close(held);
    std::string left = "(none)";
    for (const auto& entry : std::filesystem::directory_iterator(host_path(folder))) {
        if (entry.path().filename() != "rec")
            left = entry.path().u8string();
    }
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "Cannot write a new record file beside " + folder + "/rec\r\nCannot remove " + left +
                         ", which fmedit made for record file " + folder + "/rec\r\n");
    EXPECT_EQ(read_file(left), "");
    EXPECT_EQ(read_file(folder + "/rec"), "ID\xfe" "CITY");
    EXPECT_FALSE(std::filesystem::exists(host_path(dir / "ran")));
    EXPECT_TRUE(nothing_left(dir));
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
    EXPECT_EQ(o.err, changed_message(dir / "rec", text));
    EXPECT_EQ(read_file(text), "KEY\r\nNAME\xfd" "X\r\nCITY\r\n");
}

// A kept edit is taken up only for its own record: not for another file
// whose name differs in case alone, but through a link to it; and by one
// run at a time: a second run of the same --resume, while the first one's
// editor runs, is refused with the process that holds it, and the first
// goes on.
TEST(Resume, OnlyItsOwnRecordAndOneRunAtATime)
{
    temp_dir dir;
    const std::string record = dir / "cust.rec";
    write_file(record, "ID\xfe" "A");
    write_file(dir / "CUST.REC", "ID\xfe" "B");
    std::filesystem::create_symlink("cust.rec", host_path(dir / "link"));
    write_file(dir / "edited", "ID\r\nC\x1a\r\n");
    outcome o = edit(dir, {record}, editor_command(dir, 0, true));
    const std::string text = kept_text(o.err);
    ASSERT_EQ(o.status, 255) << o.err;

    o = edit(dir, {"--resume", text, dir / "CUST.REC"}, editor_command(dir, 0, false));
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.err, "Text file " + text + " is the edit of record file " + record + ", not of record file " +
                         (dir / "CUST.REC") + "\r\n");
    EXPECT_EQ(read_file(dir / "CUST.REC"), "ID\xfe" "B");

    const std::string editor =
        script(dir, "editor", "echo $PPID > " + (dir / "first.pid") + "\nVISUAL= EDITOR=true " + fmedit +
                                  " --resume " + text + " " + record + " 2> " + (dir / "second.err") + "\necho $? > " +
                                  (dir / "second.status") + "\nprintf 'ID\\r\\nD\\r\\n' > \"$1\"\n");
    o = edit(dir, {"--resume", text, dir / "link"}, editor);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(record), "ID\xfe" "D");
    EXPECT_TRUE(std::filesystem::is_symlink(host_path(dir / "link")));
    EXPECT_EQ(read_file(dir / "second.status"), "255\n");
    std::string pid = read_file(dir / "first.pid");
    pid.pop_back();
    EXPECT_EQ(read_file(dir / "second.err"), "The edit kept in " + text +
                                                 " is taken up by another run of fmedit, process " + pid +
                                                 "; nothing is changed\r\n");
    EXPECT_TRUE(nothing_left(dir));
}

// The command that a kept edit's message names runs as it stands when it
// is pasted into sh, whatever the names hold: blanks, quotes, $, &, ;, *
// and a name that starts with "-", in the record's name and in the folder
// for temporary files.
TEST(Resume, TheNamedCommandRunsAsGiven)
{
    for (const std::string& name : {std::string("it's \"my\" $HOME & ; *.rec"), std::string("-n.rec")}) {
        SCOPED_TRACE(name);
        temp_dir dir;
        std::filesystem::create_directory(host_path(dir / "a b$c"));
        start_options how;
        how.folder = dir.name();
        how.environment = {"TMPDIR=" + (dir / "a b$c")};
        write_file(dir / name, "ID\xfe" "A");
        write_file(dir / "edited", "ID\r\nB\x1a\r\n");
        outcome o = edit(dir, {"--", name}, editor_command(dir, 0, true), how);
        ASSERT_EQ(o.status, 255) << o.err;
        const std::string mark = "; to finish it: ";
        const std::size_t at = o.err.find(mark);
        ASSERT_NE(at, std::string::npos) << o.err;
        const std::string command = o.err.substr(at + mark.size(), o.err.size() - at - mark.size() - 2);
        write_file(dir / "edited", "ID\r\nB\r\n");
        o = run(dir, "/bin/sh", {"-c", "PATH=" + host_path(fmedit).parent_path().string() + ":$PATH; " + command},
                edit_options(dir, editor_command(dir, 0, true), how));
        EXPECT_EQ(o.status, 0) << command << ": " << o.err;
        EXPECT_EQ(read_file(dir / name), "ID\xfe" "B");
    }
}

// A kept edit is taken up only from a folder that is this user's alone:
// not one that others may enter, not a link to one, not another user's;
// each is refused and left as it is.
TEST(Resume, OnlyFromAFolderOfThisUsersAlone)
{
    const struct {
        const char* name;
        bool needs_root;
        // Spoils the kept folder, with elsewhere a free name beside the
        // folder for temporary files; the folder as it is named after.
        std::string (*spoil)(const std::string& folder, const std::string& elsewhere);
    } cases[] = {
        {"OthersMayEnter", false,
         [](const std::string& folder, const std::string&) {
             ::chmod(folder.c_str(), 0755);
             return folder;
         }},
        {"ALinkToIt", false,
         [](const std::string& folder, const std::string& elsewhere) {
             std::filesystem::rename(host_path(folder), host_path(elsewhere));
             std::filesystem::create_directory_symlink(host_path(elsewhere), host_path(folder));
             return folder;
         }},
        {"AnotherUsers", true,
         [](const std::string& folder, const std::string&) {
             (void)::chown(folder.c_str(), 65534, 65534);
             return folder;
         }},
        // Whole, but outside the folder for temporary files, under its own
        // name: the folders it is reached through may be others'.
        {"MovedElsewhere", false,
         [](const std::string& folder, const std::string& elsewhere) {
             std::filesystem::create_directory(host_path(elsewhere));
             const std::string moved = elsewhere + "/" + host_path(folder).filename().u8string();
             std::filesystem::rename(host_path(folder), host_path(moved));
             return moved;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0)
            continue;
        temp_dir dir;
        const std::string record = dir / "rec";
        write_file(record, "ID\xfe" "A");
        write_file(dir / "edited", "ID\r\nB\x1a\r\n");
        outcome o = edit(dir, {record}, editor_command(dir, 0, true));
        const std::string text = kept_text(o.err);
        ASSERT_EQ(o.status, 255) << o.err;
        const std::string folder = host_path(text).parent_path().u8string();
        const std::string spoilt = c.spoil(folder, dir / "elsewhere") + "/" + host_path(text).filename().u8string();
        write_file(dir / "edited", "ID\r\nB\r\n");
        o = edit(dir, {"--resume", spoilt, record}, editor_command(dir, 0, true));
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.err, "Text file " + spoilt + " is no edit of record file " + record + " that fmedit kept\r\n");
        EXPECT_EQ(read_file(record), "ID\xfe" "A");
        EXPECT_EQ(read_file(spoilt), "ID\r\nB\x1a\r\n");
    }
}

// Run as root, as a database's administrator edits its users' records: the
// new record keeps the owner, the group, the mode with its set-user-ID bit,
// the extended attributes and access list, and the other names of the
// record it replaces.  A record that is written in place keeps all of that
// by being the same file.
struct root_case {
    const char* name;
    unsigned mode;
    bool link, user_attribute, access_list;
};

CASE_TABLE(Root, root_case);

TEST_P(Root, TheRecordStaysWhatItWasButForItsBytes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const root_case& c = GetParam();
    // An access list that lets user 1001 write the file: version 2, then
    // the owner rw, user 1001 rw, the group r, the mask rw, others nothing.
    const unsigned char acl[] = {2, 0, 0, 0,
                                 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,
                                 2, 0, 6, 0, 0xe9, 3, 0, 0,
                                 4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,
                                 0x10, 0, 6, 0, 0xff, 0xff, 0xff, 0xff,
                                 0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    const std::string acl_bytes(reinterpret_cast<const char*>(acl), sizeof acl);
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

INSTANTIATE_TEST_SUITE_P(Cases, Root,
                         ::testing::Values(root_case{"OwnedByNobody", 0640, false, false, false},
                                           root_case{"SetUserId", 04755, false, false, false},
                                           root_case{"SecondHardLink", 0640, true, false, false},
                                           root_case{"UserAttribute", 0640, false, true, false},
                                           root_case{"AccessList", 0640, false, false, true}),
                         case_name);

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
    // Nor is a FIFO without a writer, or a device that never ends, shown.
    for (const std::string& none : {dir / "fifo", std::string("/dev/zero")}) {
        o = edit(dir, {"--show", none}, editor_command(dir, 0, false));
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "Record file " + none + " is not a disk file\r\n");
    }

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

// What another program puts in the record's place while its text is open,
// a FIFO, a folder or a link to a device, is no record: fmedit neither
// waits on it nor writes there, and leaves nothing beside it.
TEST(Record, ReplacedByNoFileIsRefusedWithoutWaiting)
{
    for (const char* put : {"mkfifo", "mkdir", "ln -s /dev/null"}) {
        SCOPED_TRACE(put);
        temp_dir dir;
        std::filesystem::create_directory(host_path(dir / "db"));
        const std::string record = dir / "db/rec";
        write_file(record, "A\xfe" "B");
        const std::string editor = script(dir, "editor", "printf 'A\\r\\nC\\r\\n' > \"$1\"\nrm " + record + "\n" +
                                                             put + " " + record + "\n");
        outcome o = edit(dir, {record}, editor);
        EXPECT_EQ(o.status, 255);
        const std::string text = kept_text(o.err);
        EXPECT_EQ(o.err, kept_message("Record file " + record + " was replaced while it was edited: its name now "
                                      "leads to another file through a link, or to a file of another kind",
                                      record, text));
        EXPECT_EQ(read_file(text), "A\r\nC\r\n");
        EXPECT_EQ(count_in(dir / "db"), 1);
    }
}

} // namespace
