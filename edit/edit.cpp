#include "edit/edit.hpp"

#include "edit/scan.hpp"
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

// The names of a run, as far as it has come.
struct names {
    const char* record = nullptr; // as typed
    const char* folder = nullptr; // the private folder of the text
    const char* text = nullptr;   // the text in it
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
// the editor left it, and the message says where that is.
[[noreturn]] void kept(const char* opening, const char* name, const char* ending) noexcept
{
    if (now.fresh_made)
        host::remove(now.fresh);
    cerr << opening << name << ending << "; record file " << now.record << " is unchanged, the edited text is kept in "
         << now.text << "\n";
    textstream::exit(255);
}

// Pieces of a name as one name, held until the process ends.
const char* joined(std::initializer_list<const char*> pieces) noexcept
{
    std::size_t n = 1;
    for (const char* piece : pieces)
        n += std::strlen(piece);
    auto* name = static_cast<char*>(std::malloc(n));
    if (name == nullptr)
        fatal("Not enough memory to edit record file ", now.record, "");
    char* end = name;
    for (const char* piece : pieces)
        end = static_cast<char*>(std::memcpy(end, piece, std::strlen(piece))) + std::strlen(piece);
    *end = '\0';
    return name;
}

// Each field of the record becomes a line of the text, and every line ends
// in CR LF, the last one too: so an editor that adds a final line end, or
// keeps the one it found, changes nothing.  What the fields hold is looked
// at on the way, as the editor will see them, and so is whether the record
// holds a byte that its text cannot keep.
findings write_text(const host::file& record, textstream::ofstream& text, bool& cannot_keep, bool& read_failed) noexcept
{
    scanner scan;
    unsigned char block[textstream::filebuf::block];
    for (;;) {
        const long got = host::read(record, block, sizeof block);
        read_failed = got < 0;
        if (got <= 0)
            break;
        const auto n = static_cast<std::size_t>(got);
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

// Compares the bytes it is given with a file's, a block at a time.
class same_as {
public:
    explicit same_as(const char* name) noexcept : file_(host::open_read(name)), failed_(!file_.is_open()) {}

    bool wants() const noexcept { return same_ && !failed_; }

    void put(char c) noexcept
    {
        if (next_ == end_ && !fill())
            same_ = false;
        else if (block_[next_++] != static_cast<unsigned char>(c))
            same_ = false;
    }

    // True when every byte matched and the file has no more.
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

// Writes the bytes it is given to an output stream.
struct write_to {
    textstream::ofstream& dest;
    bool wants() const noexcept { return static_cast<bool>(dest); }
    void put(char c) noexcept { dest.put(c); }
};

// The record, written anew beside itself with its permission bits and on
// the disk, takes the old one's place in one step: until then the old
// record is whole, whatever fails.  A record reached through a symbolic
// link is written beside the file the link names, which keeps the link.
void put_in_place(const host::file& record) noexcept
{
    now.target = host::final_name(now.record);
    now.fresh = joined({now.target, "~", host::base_name(now.folder)});
    textstream::ofstream dest;
    dest.open(now.fresh, ios::out | ios::noreplace);
    if (!dest)
        kept("Cannot write a new record file beside ", now.record, "");
    now.fresh_made = true;
    bool ok = host::copy_permissions(record, dest.rdbuf()->handle());
    write_to sink{dest};
    const bool text_read = join(sink);
    ok = ok && dest && dest.flush() && host::flush_to_disk(dest.rdbuf()->handle());
    dest.close();
    if (!text_read)
        kept("Cannot read the edited text", "", "");
    if (!ok || !dest)
        kept("Cannot write a new record file beside ", now.record, "");
    if (!host::replace(now.fresh, now.target))
        kept("Cannot put the new record in place of ", now.record, "");
    now.fresh_made = false;
}

} // namespace

int run(int argc, char** argv, const convert::program& p) noexcept
{
    host::utf8_arguments(argc, argv);
    convert::check_arguments(argc, p);
    now.record = argv[1];

    // A record that could not be written back is refused before any work
    // is done on it.
    host::file record = host::open_read(now.record);
    if (!record.is_open())
        fatal("Cannot open record file ", now.record, " for input");
    if (!host::is_disk_file(record) || !host::open_write(now.record, 0, 0).is_open())
        fatal("Cannot open record file ", now.record, " for output");

    now.folder = host::make_private_folder("fmedit");
    if (now.folder == nullptr)
        fatal("Cannot make a folder for the text of record file ", now.record, "");
    const char separator[] = {host::separator(), '\0'};
    now.text = joined({now.folder, separator, host::base_name(now.record), ".txt"});
    textstream::ofstream text;
    text.open(now.text, ios::out | ios::noreplace);
    if (!text)
        fatal("Cannot write text file ", now.text, "");
    // The text is closed before any failure is reported: an open file
    // cannot be removed on every host.
    bool cannot_keep = false, read_failed = false;
    const findings shown = write_text(record, text, cannot_keep, read_failed);
    const bool write_failed = !text;
    text.close();
    if (read_failed)
        fatal("Cannot read record file ", now.record, "");
    if (cannot_keep)
        fatal("Record file ", now.record, " holds a CR, an LF or a Ctrl-Z, which its text cannot keep");
    if (write_failed || !text)
        fatal("Cannot write text file ", now.text, "");

    const char* editor = host::editor();
    textstream::cout.flush();
    const int status = host::run_command(editor, now.text);
    if (status < 0)
        fatal("Cannot start editor ", editor, "");
    if (status != 0)
        kept("Editor ", editor, " failed");

    // What fmjoin would silently make something else of, and the marks of
    // a text saved in another encoding than the record's.
    const findings edited = scan_text();
    if (edited.ctrl_z)
        kept("The edited text holds a Ctrl-Z", "", "");
    if (edited.lone_cr)
        kept("The edited text holds a CR that does not end a line", "", "");
    if (edited.bom && !shown.bom)
        kept("The edited text starts with a UTF-8 byte order mark", "", "");
    if (edited.replacement && !shown.replacement)
        kept("The edited text holds the UTF-8 replacement character", "", "");
    if (edited.high && edited.utf8 && shown.high && !shown.utf8)
        kept("The edited text was saved as UTF-8, and the record was not", "", "");

    same_as old(now.record);
    if (!join(old))
        kept("Cannot read the edited text", "", "");
    if (old.failed())
        kept("Cannot read record file ", now.record, "");
    if (old.same()) {
        host::remove_folder(now.folder);
        textstream::cout << "Record file " << now.record << " is unchanged\n";
        return 0;
    }
    put_in_place(record);
    host::remove_folder(now.folder);
    textstream::cout << p.completed << "\n";
    return 0;
}

} // namespace edit
