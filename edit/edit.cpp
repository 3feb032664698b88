#include "edit/edit.hpp"

#include "edit/scan.hpp"
#include "host/edit.hpp"
#include "textstream/console.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace edit {

namespace {

using convert::FIELD_MARK;
using convert::LF;
using textstream::cerr;
using textstream::ios;

// The names of a run, every one made before the editor starts, so that
// nothing after it can fail for want of memory and take the edit along.
struct names {
    const char* record = nullptr; // as typed
    const char* folder = nullptr; // the private folder of the text
    const char* text = nullptr;   // the text in it
    const char* shown = nullptr;  // the record's bytes as they were shown, beside the text
    const char* target = nullptr; // the file the record's name reaches
    const char* fresh = nullptr;  // the new record, beside it
    bool fresh_made = false;      // whether the new record is there
};

names now;

// Until the editor has run there is no edit to keep: a failure takes the
// text's folder away with it, and the record was never touched.
[[noreturn]] void fatal(const char* opening, const char* name, const char* ending) noexcept
{
    if (now.folder != nullptr)
        host::remove_folder(now.folder);
    cerr << opening << name << ending << "\n";
    textstream::exit(255);
}

// Once the editor has run, no failure loses the edit: the text stays where
// the editor left it, and the message says where that is.  A new record
// that was begun goes, so that nothing is left beside the record.
[[noreturn]] void kept(const char* opening, const char* name, const char* ending) noexcept
{
    if (now.fresh_made)
        host::remove(now.fresh);
    cerr << opening << name << ending << "; record file " << now.record << " is unchanged, the edited text is kept in "
         << now.text << "\n";
    textstream::exit(255);
}

[[noreturn]] void stopped() noexcept
{
    kept("Stopped by a signal", "", "");
}

// Another program wrote the record after its text was made: writing the
// edit would undo that change, so nothing is written.
[[noreturn]] void changed_meanwhile() noexcept
{
    if (now.fresh_made)
        host::remove(now.fresh);
    cerr << "Record file " << now.record << " was changed by another program while it was edited; the edited text is kept in "
         << now.text << "\n";
    textstream::exit(255);
}

// A piece of a name: a whole string, or its first n bytes.
struct piece {
    piece(const char* s) noexcept : p(s), n(std::strlen(s)) {}
    piece(const char* s, std::size_t length) noexcept : p(s), n(length) {}
    const char* p;
    std::size_t n;
};

// Pieces of a name as one name, held until the process ends.
const char* joined(std::initializer_list<piece> pieces) noexcept
{
    std::size_t n = 1;
    for (const piece& part : pieces)
        n += part.n;
    auto* name = static_cast<char*>(std::malloc(n));
    if (name == nullptr)
        fatal("Not enough memory to edit record file ", now.record, "");
    char* end = name;
    for (const piece& part : pieces)
        end = static_cast<char*>(std::memcpy(end, part.p, part.n)) + part.n;
    *end = '\0';
    return name;
}

// The record's own name as the text's, cut short enough that the folder
// takes it with ".txt" after it, and never inside a UTF-8 character.
piece text_base(const char* record) noexcept
{
    constexpr std::size_t longest = 200;
    const char* base = host::base_name(record);
    std::size_t n = std::strlen(base);
    if (n > longest) {
        n = longest;
        while (n > 0 && (static_cast<unsigned char>(base[n]) & 0xC0) == 0x80)
            --n;
    }
    return piece(base, n);
}

// Every name the run needs.  A name that starts with "-" is one that an
// editor would take for an option: such a folder is given as "./-...".
// The new record is given a short name of the run's own beside the file
// the record's name reaches, so that it is within the host's limit
// whatever the record's name, and a record reached through a symbolic link
// keeps the link.
void make_names() noexcept
{
    const char separator[] = {host::separator(), '\0'};
    const char* lead = now.folder[0] == '-' ? joined({".", separator}) : "";
    now.text = joined({lead, now.folder, separator, text_base(now.record), ".txt"});
    now.shown = joined({lead, now.folder, separator, "record.shown"});
    now.target = host::final_name(now.record);
    const std::size_t folder_length = static_cast<std::size_t>(host::base_name(now.target) - now.target);
    now.fresh = joined({piece(now.target, folder_length), host::base_name(now.folder), ".new"});
}

// The editor the user chose: VISUAL, else EDITOR, an empty one counting as
// unset, else the host's own.
const char* chosen_editor() noexcept
{
    if (const char* visual = host::variable("VISUAL"))
        return visual;
    if (const char* editor = host::variable("EDITOR"))
        return editor;
    return host::plain_editor();
}

// Each field of the record becomes a line of the text, and every line ends
// in CR LF, the last one too: so an editor that adds a final line end, or
// keeps the one it found, changes nothing.  The record's bytes go as they
// are to copy, what was shown.  What the fields hold is looked at on the
// way, as the editor will see them, and so is whether the record holds a
// byte that its text cannot keep.
findings write_text(const host::file& record, textstream::ofstream& text, const host::file& copy, bool& cannot_keep,
                    bool& read_failed, bool& copy_failed) noexcept
{
    scanner scan;
    unsigned char block[textstream::filebuf::block];
    for (;;) {
        const long got = host::read(record, block, sizeof block);
        read_failed = got < 0;
        if (got <= 0)
            break;
        const auto n = static_cast<std::size_t>(got);
        copy_failed |= host::write(copy, block, n) != got;
        cannot_keep |= std::memchr(block, LF, n) != nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            block[i] = block[i] == FIELD_MARK ? LF : block[i];
            text.put(static_cast<char>(block[i]));
        }
        scan.feed(block, n);
    }
    const unsigned char end = LF;
    text.put(static_cast<char>(end));
    scan.feed(&end, 1);
    // The text holds the record's CRs and Ctrl-Zs as they were.
    const findings f = scan.finish();
    cannot_keep |= f.cr || f.ctrl_z;
    return f;
}

// The edited text, byte for byte as the editor saved it.
findings scan_text() noexcept
{
    host::file text = host::open_read(now.text);
    if (!text.is_open())
        kept("Cannot read the edited text", "", "");
    scanner scan;
    unsigned char block[textstream::filebuf::block];
    for (;;) {
        const long got = host::read(text, block, sizeof block);
        if (got < 0)
            kept("Cannot read the edited text", "", "");
        if (got == 0)
            return scan.finish();
        scan.feed(block, static_cast<std::size_t>(got));
    }
}

// What fmjoin would silently make something else of, and the marks of a
// text saved in another encoding than the record's: why the edited text
// cannot stand for the record, or nullptr.  A text that lost every byte
// from 0x80 up that the record had may be what the user meant: confirmable
// tells.  A final Ctrl-Z, the end of a text that DOS editors write, is no
// part of the text.
const char* refusal(const findings& edited, const findings& shown, bool& confirmable) noexcept
{
    confirmable = false;
    if (edited.ctrl_z)
        return "The edited text holds a Ctrl-Z";
    if (edited.lone_cr)
        return "The edited text holds a CR that does not end a line";
    if (edited.bom && !shown.bom)
        return "The edited text starts with a UTF-8 byte order mark";
    if (edited.replacement && !shown.replacement)
        return "The edited text holds the UTF-8 replacement character";
    if (edited.high && edited.utf8 && shown.high && !shown.utf8)
        return "The edited text was saved as UTF-8, and the record was not";
    confirmable = true;
    if (shown.high && !edited.high && !edited.empty)
        return "The edited text holds none of the bytes from 0x80 up that the record held";
    return nullptr;
}

// Asks the user a question on the terminal: true when the line typed
// starts with y or Y.  The line is read a byte at a time, so that nothing
// after it is taken from the input.  A stop while it waits ends the run
// with the edit kept; the end of the input is a no.
bool asked(const char* question) noexcept
{
    cerr << question;
    cerr.flush();
    bool first = true, yes = false;
    char c = 0;
    while (host::read_answer(c) && c != '\n') {
        if (first)
            yes = c == 'y' || c == 'Y';
        first = false;
    }
    if (host::stopped())
        stopped();
    return yes && c == '\n';
}

// Runs the editor until it saves a text that can stand for the record: on
// a terminal the user may edit a refused text again, or have a text that
// lost its high bytes written all the same.
void edit_text(const findings& shown) noexcept
{
    const char* editor = chosen_editor();
    for (bool first = true;; first = false) {
        textstream::cout.flush();
        const int status = host::run_command(editor, now.text);
        if (status < 0 && first)
            fatal("Cannot start editor ", editor, "");
        if (host::stopped())
            stopped();
        if (status != 0)
            kept("Editor ", editor, " failed");
        bool confirmable = false;
        const char* why = refusal(scan_text(), shown, confirmable);
        if (why == nullptr)
            return;
        if (!host::can_ask())
            kept(why, "", "");
        cerr << why << "\n";
        if (confirmable && asked("Write the record without them (y/n)? "))
            return;
        if (!asked("Edit the text again (y/n)? "))
            kept(why, "", "");
    }
}

// The text joined as fmjoin joins it, but for one final line end, which is
// taken away: it ends the last line, and stands for no field mark.  Each
// byte goes to sink until it wants no more; false when the text cannot be
// read.
template <class Sink>
bool join(Sink& sink) noexcept
{
    textstream::ifstream text;
    text.open(now.text);
    if (!text)
        return false;
    bool held = false; // an LF whose field mark waits for a byte after it
    char ch = 0;
    while (sink.wants() && text.get(ch)) {
        if (held)
            sink.put(static_cast<char>(FIELD_MARK));
        held = static_cast<unsigned char>(ch) == LF;
        if (!held)
            sink.put(ch);
    }
    return !text.bad();
}

// Compares the bytes it is given with those of what was shown, a block at
// a time.
class same_as_shown {
public:
    same_as_shown() noexcept : file_(host::open_read(now.shown)), failed_(!file_.is_open()) {}

    bool wants() const noexcept { return same_ && !failed_; }

    void put(char c) noexcept
    {
        if (next_ == end_ && !fill())
            same_ = false;
        else if (block_[next_++] != static_cast<unsigned char>(c))
            same_ = false;
    }

    // True when every byte matched and what was shown has no more.
    bool same() noexcept { return same_ && next_ == end_ && !fill() && !failed_; }
    bool failed() const noexcept { return failed_; }

private:
    bool fill() noexcept
    {
        const long got = failed_ ? -1 : host::read(file_, block_, sizeof block_);
        failed_ = got < 0;
        next_ = 0;
        end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        return end_ != 0;
    }

    host::file file_;
    bool failed_;
    bool same_ = true;
    unsigned char block_[textstream::filebuf::block];
    std::size_t next_ = 0, end_ = 0;
};

// Writes the bytes it is given to an output stream, until a stop.
struct write_to {
    textstream::ofstream& dest;
    bool wants() const noexcept { return dest && !host::stopped(); }
    void put(char c) noexcept { dest.put(c); }
};

// True when the file record has open, from its start, still holds exactly
// what was shown; a record that cannot be read fails the run.
bool still_as_shown(const host::file& record) noexcept
{
    same_as_shown shown;
    unsigned char block[textstream::filebuf::block];
    long got = 0;
    while (shown.wants() && (got = host::read(record, block, sizeof block)) > 0) {
        for (long i = 0; i < got; ++i)
            shown.put(static_cast<char>(block[i]));
    }
    if (got < 0)
        kept("Cannot read record file ", now.record, "");
    if (shown.failed())
        kept("Cannot read the edited text", "", "");
    return shown.same();
}

// The new record, complete and on the disk beside the record, is written
// into the record itself: the record keeps everything but its bytes.
// Should that fail, the complete new record stays beside it, and the
// message names it.
void write_in_place() noexcept
{
    host::file record = host::open_update(now.target);
    if (!record.is_open())
        kept("Cannot put the new record in place of ", now.record, "");
    if (!still_as_shown(record))
        changed_meanwhile();
    if (host::stopped())
        stopped();
    host::file fresh = host::open_read(now.fresh);
    if (!fresh.is_open())
        kept("Cannot put the new record in place of ", now.record, "");
    bool ok = host::truncate(record);
    unsigned char block[textstream::filebuf::block];
    long got = 0;
    while (ok && (got = host::read(fresh, block, sizeof block)) > 0)
        ok = host::write(record, block, static_cast<std::size_t>(got)) == got;
    ok = ok && got == 0 && host::flush_to_disk(record);
    ok = host::close(record) && ok;
    if (!ok) {
        cerr << "Cannot write the new record into record file " << now.record << "; its complete new bytes are kept in "
             << now.fresh << ", the edited text in " << now.text << "\n";
        textstream::exit(255);
    }
    fresh = host::file();
    host::remove(now.fresh);
    now.fresh_made = false;
}

// The record is written anew beside itself and on the disk before it
// takes the old one's place, in one step where the new file can be given
// all the old one had but its bytes, and else by writing into the old one.
// Until then the old record is whole, whatever fails or stops the run, and
// it must still hold what was shown when the new one is ready.
void put_in_place() noexcept
{
    textstream::ofstream dest;
    dest.open(now.fresh, ios::out | ios::noreplace);
    if (!dest)
        kept("Cannot write a new record file beside ", now.record, "");
    now.fresh_made = true;
    write_to sink{dest};
    const bool text_read = join(sink);
    if (host::stopped())
        stopped();
    bool ok = dest && dest.flush() && host::flush_to_disk(dest.rdbuf()->handle());
    if (!text_read)
        kept("Cannot read the edited text", "", "");
    if (!ok)
        kept("Cannot write a new record file beside ", now.record, "");
    host::file record = host::open_record(now.target);
    if (!record.is_open())
        changed_meanwhile();
    const bool whole = host::ready_to_replace(record, dest.rdbuf()->handle(), now.target);
    dest.close();
    if (!dest)
        kept("Cannot write a new record file beside ", now.record, "");
    if (!still_as_shown(record))
        changed_meanwhile();
    record = host::file();
    if (host::stopped())
        stopped();
    if (whole && host::replace(now.fresh, now.target))
        now.fresh_made = false;
    else
        write_in_place();
}

// True when the edited text joins into what was shown.  The copy of what
// was shown is closed on return: an open file cannot be removed on every
// host.
bool unchanged() noexcept
{
    same_as_shown shown;
    if (!join(shown) || shown.failed())
        kept("Cannot read the edited text", "", "");
    return shown.same();
}

// The record's text and the copy of what was shown, made in the private
// folder.  The text is closed before any failure is reported: an open
// file cannot be removed on every host.
findings show(const host::file& record) noexcept
{
    textstream::ofstream text;
    text.open(now.text, ios::out | ios::noreplace);
    host::file copy = host::open_write(now.shown, host::create | host::exclusive, 0600);
    if (!text || !copy.is_open()) {
        text.close();
        copy = host::file();
        fatal("Cannot write text file ", now.text, "");
    }
    bool cannot_keep = false, read_failed = false, copy_failed = false;
    const findings shown = write_text(record, text, copy, cannot_keep, read_failed, copy_failed);
    const bool write_failed = !text;
    text.close();
    copy_failed = !host::close(copy) || copy_failed;
    if (read_failed)
        fatal("Cannot read record file ", now.record, "");
    if (cannot_keep)
        fatal("Record file ", now.record, " holds a CR, an LF or a Ctrl-Z, which its text cannot keep");
    if (write_failed || copy_failed || !text)
        fatal("Cannot write text file ", now.text, "");
    return shown;
}

} // namespace

int run(int argc, char** argv, const convert::program& p) noexcept
{
    host::utf8_arguments(argc, argv);
    convert::check_arguments(argc, p);
    now.record = argv[1];
    host::catch_stops();

    // A record that could not be written back is refused before any work
    // is done on it; a FIFO or a device is opened without waiting for it,
    // and refused.
    findings shown;
    {
        host::file record = host::open_record(now.record);
        if (!record.is_open())
            fatal("Cannot open record file ", now.record, " for input");
        if (!host::is_disk_file(record) || !host::open_write(now.record, 0, 0).is_open())
            fatal("Cannot open record file ", now.record, " for output");
        now.folder = host::make_private_folder("fmedit");
        if (now.folder == nullptr)
            fatal("Cannot make a folder for the text of record file ", now.record, "");
        make_names();
        shown = show(record);
    }
    if (host::stopped())
        fatal("Stopped by a signal; record file ", now.record, " is unchanged");

    edit_text(shown);

    if (unchanged()) {
        host::remove_folder(now.folder);
        textstream::cout << "Record file " << now.record << " is unchanged\n";
        return 0;
    }
    if (host::stopped())
        stopped();
    put_in_place();
    host::remove_folder(now.folder);
    textstream::cout << p.completed << "\n";
    return 0;
}

} // namespace edit
