#include "edit/edit.hpp"

#include "convert/copy.hpp"
#include "edit/letters.hpp"
#include "edit/scan.hpp"
#include "host/code_page.hpp"
#include "host/edit.hpp"
#include "textstream/console.hpp"

#include <cstdint>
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
    const char* joined = nullptr; // the edited text joined, beside it
    const char* target = nullptr; // the file the record's name reaches
    const char* fresh = nullptr;  // the new record, beside it
    const char* aside = nullptr;  // a free name beside it, for the old record on its way out
    bool fresh_made = false;      // whether the new record is there
    host::file fresh_file;        // the new record while it is open
    std::uint64_t shown_digest = 0; // of the copy of what was shown, as it was written
};

names now;

// The record's code page, and whether its text is shown in the editor's
// UTF-8 (else in the record's own bytes).
unsigned page_number = 0;
code_page letters;
bool converting = false;

// Until the editor has run there is no edit to keep: a failure takes the
// text's folder away with it, and the record was never touched.
[[noreturn]] void fatal(const char* opening, const char* name, const char* ending) noexcept
{
    if (now.folder != nullptr)
        host::remove_folder(now.folder);
    cerr << opening << name << ending << "\n";
    textstream::exit(255);
}

// A new record that was begun goes, so that nothing is left beside the
// record; it is closed first, since an open file cannot be removed on
// every host.
void remove_fresh() noexcept
{
    if (now.fresh_file.is_open())
        host::close(now.fresh_file);
    if (now.fresh_made)
        host::remove(now.fresh);
    now.fresh_made = false;
}

// Once the editor has run, no failure loses the edit: the text stays where
// the editor left it, and the message says where that is.
[[noreturn]] void kept(const char* opening, const char* name, const char* ending) noexcept
{
    remove_fresh();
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
    remove_fresh();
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
// takes it with ".txt" after it, and never inside a UTF-8 character; where
// names are 8.3, the record's name without its extension.
piece text_base(const char* record) noexcept
{
    const char* base = host::base_name(record);
    if (host::eight_three()) {
        const char* dot = std::strchr(base, '.');
        const std::size_t n = dot != nullptr ? static_cast<std::size_t>(dot - base) : std::strlen(base);
        return piece(base, n < 8 ? n : 8);
    }
    constexpr std::size_t longest = 200;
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
    const char dot[] = {'.', host::separator(), '\0'};
    const char* lead = now.folder[0] == '-' ? dot : "";
    now.text = joined({lead, now.folder, separator, text_base(now.record), host::eight_three() ? ".TXT" : ".txt"});
    now.shown = joined({lead, now.folder, separator, "shown.rec"});
    now.joined = joined({lead, now.folder, separator, "edited.rec"});
    now.target = host::final_name(now.record);
    const std::size_t folder_length = static_cast<std::size_t>(host::base_name(now.target) - now.target);
    now.fresh = joined({piece(now.target, folder_length), host::base_name(now.folder), ".new"});
    now.aside = joined({piece(now.target, folder_length), host::base_name(now.folder), ".old"});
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

// A digest of bytes, fed in blocks: 64-bit FNV-1a, enough to tell a copy
// that a command rewrote from the one that was written.
struct digest {
    std::uint64_t value = 0xcbf29ce484222325u;

    void feed(const unsigned char* p, std::size_t n) noexcept
    {
        for (std::size_t i = 0; i < n; ++i)
            value = (value ^ p[i]) * 0x100000001b3u;
    }
};

// True when the copy of what was shown still holds what was written into
// it: the editor's command may have run over every file of the text's
// folder, and an edit compared with a rewritten copy could be taken for
// no edit at all.
bool shown_intact() noexcept
{
    host::file f = host::open_read(now.shown);
    if (!f.is_open())
        return false;
    digest d;
    unsigned char block[textstream::filebuf::block];
    for (long got; (got = host::read(f, block, sizeof block)) != 0;) {
        if (got < 0)
            return false;
        d.feed(block, static_cast<std::size_t>(got));
    }
    return d.value == now.shown_digest;
}

// What a text holds, byte for byte; false when it cannot be read, is no
// plain file (an editor may leave a link or a FIFO in its place), or a
// stop is noted on the way.
bool scan_file(const char* name, findings& found) noexcept
{
    host::file f = host::open_text(name);
    if (!f.is_open())
        return false;
    scanner scan;
    unsigned char block[textstream::filebuf::block];
    for (;;) {
        if (host::stopped())
            return false;
        const long got = host::read(f, block, sizeof block);
        if (got < 0)
            return false;
        if (got == 0) {
            found = scan.finish();
            return true;
        }
        scan.feed(block, static_cast<std::size_t>(got));
    }
}

// Reads until n bytes are in or the file has no more: the count, or -1.
long read_full(const host::file& f, unsigned char* p, std::size_t n) noexcept
{
    std::size_t done = 0;
    while (done < n) {
        const long got = host::read(f, p + done, n - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

// True when a and b hold the same bytes from where each stands; failed
// tells whether either could not be read.
bool same_bytes(const host::file& a, const host::file& b, bool& failed) noexcept
{
    unsigned char x[textstream::filebuf::block], y[textstream::filebuf::block];
    for (;;) {
        const long na = read_full(a, x, sizeof x), nb = read_full(b, y, sizeof y);
        failed = na < 0 || nb < 0;
        if (failed || na != nb || std::memcmp(x, y, static_cast<std::size_t>(na)) != 0)
            return false;
        if (na == 0)
            return true;
    }
}

// Copies what from holds to to, a block at a time.  A stop noted on the way
// breaks the copy off when stoppable.
enum class copied { whole, read_failed, write_failed, stopped };

copied copy_bytes(const host::file& from, const host::file& to, bool stoppable) noexcept
{
    unsigned char block[textstream::filebuf::block];
    for (;;) {
        if (stoppable && host::stopped())
            return copied::stopped;
        const long got = host::read(from, block, sizeof block);
        if (got < 0)
            return copied::read_failed;
        if (got == 0)
            return copied::whole;
        if (host::write(to, block, static_cast<std::size_t>(got)) != got)
            return copied::write_failed;
    }
}

// What fmjoin would silently make something else of, and the marks of a
// text saved in another encoding than the record's: why the edited text
// cannot stand for the record, or nullptr.  A text that lost every byte
// from 0x80 up that the record had may be what the user meant: confirmable
// tells.  A final Ctrl-Z, the end of a text that DOS editors write, is no
// part of the text.  A text shown in UTF-8 loses its byte order mark, and
// the join finds what in it is not UTF-8 or has no byte, with its line.
const char* refusal(const findings& edited, const findings& shown, bool& confirmable) noexcept
{
    confirmable = false;
    if (edited.ctrl_z)
        return "The edited text holds a Ctrl-Z";
    if (edited.lone_cr)
        return "The edited text holds a CR that does not end a line";
    if (!converting && edited.bom && !shown.bom)
        return "The edited text starts with a UTF-8 byte order mark";
    if (!converting && edited.replacement && !shown.replacement)
        return "The edited text holds the UTF-8 replacement character";
    if (!converting && edited.high && edited.utf8 && shown.high && !shown.utf8)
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

// A message made up in a buffer of its own, from texts and from numbers in
// decimal or in hexadecimal of at least width digits; what would not fit
// is left out.
struct message {
    char text[160] {};
    std::size_t n = 0;

    message& operator<<(const char* s) noexcept
    {
        while (*s != '\0' && n + 1 < sizeof text)
            text[n++] = *s++;
        return *this;
    }

    message& number(unsigned long v, unsigned base, int width) noexcept
    {
        char digits[24];
        int k = 0;
        do
            digits[k++] = "0123456789ABCDEF"[v % base];
        while ((v /= base) != 0 || k < width);
        while (k > 0 && n + 1 < sizeof text)
            text[n++] = digits[--k];
        return *this;
    }
};

message why_not;

// Why a converted text that stopped the join cannot stand for the record:
// the line, and the character without a byte, or the byte that is not
// UTF-8.
const char* stopped_join(const taken& t) noexcept
{
    why_not = message();
    why_not << "Line ";
    why_not.number(t.line, 10, 1) << " of the edited text holds ";
    if (t.how == taken::kind::no_byte) {
        unsigned char bytes[5] = {};
        utf8_of(t.character, bytes);
        why_not << "U+";
        why_not.number(t.character, 16, 4) << " (" << reinterpret_cast<const char*>(bytes)
                                           << "), which code page ";
        why_not.number(page_number, 10, 1) << " has no byte for";
    } else {
        why_not << "the byte 0x";
        why_not.number(t.byte, 16, 2) << ", which is not UTF-8";
    }
    return why_not.text;
}

// The edited text joined as fmjoin joins it, but for one final line end,
// which is taken away: it ends the last line, and stands for no field
// mark.  The join goes into the text's folder, whatever becomes of it.  A
// converted text that cannot be joined is refused, with the line that
// stopped it; what was joined goes.
const char* join_edit() noexcept
{
    textstream::ifstream text;
    text.open(now.text);
    textstream::ofstream out;
    out.open(now.joined, ios::out | ios::noreplace);
    taken how;
    if (text && out && converting)
        how = letters.join(text, out);
    else if (text && out)
        convert::copy<LF, FIELD_MARK, true>(text, out);
    const bool unread = !text.is_open() || text.bad();
    bool unwritten = !out;
    const bool made = out.is_open();
    text.close();
    out.close();
    unwritten |= !out;
    if (unread)
        kept("Cannot read the edited text", "", "");
    if (unwritten)
        kept("Cannot write the new record in the folder ", now.folder, "");
    if (how.how == taken::kind::whole)
        return nullptr;
    if (made)
        host::remove(now.joined);
    return stopped_join(how);
}

// True when the edited text joins into what was shown.  Files are closed
// on return: an open file cannot be removed on every host.
bool unchanged() noexcept
{
    host::file edited = host::open_read(now.joined);
    host::file shown = host::open_read(now.shown);
    bool failed = !edited.is_open() || !shown.is_open();
    const bool same = !failed && same_bytes(edited, shown, failed);
    if (failed)
        kept("Cannot read the edited text", "", "");
    return same;
}

// An editor that failed, or that could not be started (the shell's 126 and
// 127 say so), leaves nothing when its text still joins into what was
// shown: there is no edit to keep.  Otherwise the text is kept, as after
// any failure once the editor has run.
[[noreturn]] void editor_failed(const char* editor, int status, const findings& shown) noexcept
{
    findings edited;
    bool confirmable = false;
    const bool as_shown = scan_file(now.text, edited) && refusal(edited, shown, confirmable) == nullptr &&
                          join_edit() == nullptr && unchanged();
    if (!as_shown) {
        host::remove(now.joined);
        kept("Editor ", editor, " failed");
    }
    host::remove_folder(now.folder);
    const bool not_started = status < 0 || status == 126 || status == 127;
    cerr << (not_started ? "Cannot start editor " : "Editor ") << editor << (not_started ? "" : " failed")
         << "; record file " << now.record << " is unchanged\n";
    textstream::exit(255);
}

// Runs the editor until it saves a text that can stand for the record, and
// joins it: on a terminal the user may edit a refused text again, or have
// a text that lost its high bytes written all the same.
void edit_text(const findings& shown) noexcept
{
    const char* editor = chosen_editor();
    for (;;) {
        textstream::cout.flush();
        const int status = host::run_command(editor, now.text);
        if (host::stopped())
            stopped();
        if (status != 0)
            editor_failed(editor, status, shown);
        findings edited;
        if (!scan_file(now.text, edited)) {
            if (host::stopped())
                stopped();
            kept("Cannot read the edited text", "", "");
        }
        bool confirmable = false;
        const char* why = refusal(edited, shown, confirmable);
        if (why != nullptr && !host::can_ask())
            kept(why, "", "");
        if (why != nullptr)
            cerr << why << "\n";
        if (why == nullptr || (confirmable && asked("Write the record without them (y/n)? "))) {
            why = join_edit();
            if (why == nullptr)
                return;
            if (!host::can_ask())
                kept(why, "", "");
            cerr << why << "\n";
        }
        if (!asked("Edit the text again (y/n)? "))
            kept(why, "", "");
    }
}

// True when the file record has open, from its start, still holds exactly
// what was shown; a record that cannot be read fails the run.
bool still_as_shown(const host::file& record) noexcept
{
    host::file shown = host::open_read(now.shown);
    bool failed = !shown.is_open();
    const bool same = !failed && same_bytes(record, shown, failed);
    if (failed)
        kept("Cannot read record file ", now.record, "");
    return same;
}

// The new record, complete and on the disk beside the record, is written
// into the record itself: the record keeps everything but its bytes.  The
// disk keeps room for the new bytes first, so that a full disk leaves the
// record as it was; the new bytes go over the old from the start, and the
// record is cut where they end.  Should the writing still fail, the
// complete new record stays beside it and the old one in the text's
// folder, and the message names both.
void write_in_place() noexcept
{
    host::file record = host::open_update(now.target);
    if (!record.is_open())
        kept("Cannot put the new record in place of ", now.record, "");
    if (!still_as_shown(record))
        changed_meanwhile();
    if (host::stopped())
        stopped();
    now.fresh_file = host::open_read(now.fresh);
    if (!now.fresh_file.is_open())
        kept("Cannot put the new record in place of ", now.record, "");
    const host::write_over room = host::ready_to_write_over(record, now.fresh_file);
    if (room == host::write_over::no_room)
        kept("The disk of record file ", now.record, " has no room for the new record");
    if (room != host::write_over::ready)
        kept("Cannot put the new record in place of ", now.record, "");
    bool ok = copy_bytes(now.fresh_file, record, false) == copied::whole && host::cut_here(record) &&
              host::flush_to_disk(record);
    ok = host::close(record) && ok;
    host::close(now.fresh_file);
    if (!ok) {
        cerr << "Cannot write the new record into record file " << now.record
             << ", which may be damaged; its complete new bytes are kept in " << now.fresh << ", its old bytes in "
             << now.shown << ", the edited text in " << now.text << "\n";
        textstream::exit(255);
    }
    remove_fresh();
}

// The old record went aside and could not be given its name back, nor
// could the new one take it: both are kept, and the message says where.
[[noreturn]] void not_in_place() noexcept
{
    host::close(now.fresh_file);
    cerr << "Record file " << now.record << " is not in its place: its old bytes are in " << now.aside
         << ", its complete new bytes in " << now.fresh << ", the edited text in " << now.text << "\n";
    textstream::exit(255);
}

// The record is written anew beside itself and on the disk before it
// takes the old one's place, in one step where the new file can be given
// all the old one had but its bytes, and else by writing into the old one.
// Until then the old record is whole, whatever fails or stops the run, and
// it must still hold what was shown when the new one is ready.
void put_in_place() noexcept
{
    host::file edited = host::open_read(now.joined);
    if (!edited.is_open())
        kept("Cannot read the edited text", "", "");
    now.fresh_file = host::open_write(now.fresh, host::create | host::exclusive, 0600);
    if (!now.fresh_file.is_open())
        kept("Cannot write a new record file beside ", now.record, "");
    now.fresh_made = true;
    const copied how = copy_bytes(edited, now.fresh_file, true);
    if (how == copied::stopped)
        stopped();
    if (how == copied::read_failed)
        kept("Cannot read the edited text", "", "");
    if (how != copied::whole || !host::flush_to_disk(now.fresh_file))
        kept("Cannot write a new record file beside ", now.record, "");
    // From the last comparison until the new record is in place no other
    // run gets here: one that does waits, and then finds the record
    // changed.
    const host::file held = host::hold(now.target);
    if (host::stopped())
        stopped();
    host::file record = host::open_record(now.target);
    if (!record.is_open())
        kept("Cannot open record file ", now.record, " again to put the new record in its place");
    const bool whole = host::ready_to_replace(record, now.fresh_file, now.target);
    if (!host::close(now.fresh_file))
        kept("Cannot write a new record file beside ", now.record, "");
    if (!still_as_shown(record))
        changed_meanwhile();
    record = host::file();
    if (host::stopped())
        stopped();
    const host::replaced put = whole ? host::replace(now.fresh, now.target, now.aside) : host::replaced::unchanged;
    if (put == host::replaced::aside)
        not_in_place();
    if (put == host::replaced::done)
        now.fresh_made = false;
    else
        write_in_place();
}

// An exact copy of the record, what is shown, and the record's text made
// from it by fmsplit's rules, with a line end after the last field too; in
// the private folder.  Files are closed before any failure is reported: an
// open file cannot be removed on every host.
findings show(const host::file& record) noexcept
{
    host::file copy = host::open_write(now.shown, host::create | host::exclusive, 0600);
    if (!copy.is_open())
        fatal("Cannot write a copy of record file ", now.record, " in the folder of its text");
    bool cannot_keep = false, read_failed = false, write_failed = false;
    unsigned char block[textstream::filebuf::block];
    digest d;
    for (long got; (got = host::read(record, block, sizeof block)) != 0;) {
        read_failed = got < 0;
        if (read_failed)
            break;
        const auto n = static_cast<std::size_t>(got);
        for (unsigned char b : {textstream::LF, textstream::CR, textstream::EOF_MARK})
            cannot_keep |= std::memchr(block, b, n) != nullptr;
        d.feed(block, n);
        write_failed |= host::write(copy, block, n) != got;
    }
    now.shown_digest = d.value;
    write_failed = !host::close(copy) || write_failed;
    if (read_failed)
        fatal("Cannot read record file ", now.record, "");
    if (cannot_keep)
        fatal("Record file ", now.record, " holds a CR, an LF or a Ctrl-Z, which its text cannot keep");
    if (write_failed)
        fatal("Cannot write a copy of record file ", now.record, " in the folder of its text");
    textstream::ifstream from;
    from.open(now.shown);
    textstream::ofstream text;
    text.open(now.text, ios::out | ios::noreplace);
    if (from && text) {
        if (converting)
            letters.show(from, text);
        else
            convert::copy<FIELD_MARK, LF>(from, text);
        text.put(static_cast<char>(LF));
    }
    const bool copy_unread = !from.is_open() || from.bad();
    write_failed = !text;
    from.close();
    text.close();
    if (copy_unread)
        fatal("Cannot read the copy of record file ", now.record, " in the folder of its text");
    findings shown;
    if (write_failed || !text)
        fatal("Cannot write text file ", now.text, "");
    if (!scan_file(now.text, shown))
        fatal("Cannot read text file ", now.text, "");
    return shown;
}

// A code page that cannot be shown is refused, named as the user gave it
// and where.
[[noreturn]] void unsupported(const char* name, const char* whose) noexcept
{
    cerr << "Code page " << name << whose << " is not supported; use " << supported_list
         << "\n";
    textstream::exit(255);
}

// The record's code page: --code-page, else FMEDIT_CODE_PAGE, else the
// system's own, else 437.  Its text is shown in UTF-8 where the editor
// works in UTF-8, once the host's converter is known to have the code
// page whole.
void choose_code_page(const char* option) noexcept
{
    const char* variable = host::variable("FMEDIT_CODE_PAGE");
    const unsigned system = host::system_code_page();
    page_number = 437;
    if (option != nullptr && !code_page_named(option, page_number))
        unsupported(option, " from --code-page");
    if (option == nullptr && variable != nullptr && !code_page_named(variable, page_number))
        unsupported(variable, " from FMEDIT_CODE_PAGE");
    if (option == nullptr && variable == nullptr && system != 0) {
        message number;
        number.number(system, 10, 1);
        if (!code_page_named(number.text, page_number))
            unsupported(number.text, " of this system");
    }
    converting = page_number != 0 && host::editor_utf8();
    if (converting && !letters.load(page_number)) {
        message number;
        number.number(page_number, 10, 1);
        cerr << "Code page " << number.text
             << " cannot be converted on this system; --code-page=none edits the record's bytes as they are\n";
        textstream::exit(255);
    }
}

// The options come before or after the record's name; "--" ends them, for
// a record whose name starts with "-".  An option fmedit does not know, or
// one without its value, is refused with the usage text (which a count of
// no names shows) before anything is read.
const char* read_options(int argc, char** argv, const convert::program& p) noexcept
{
    const char* option = nullptr;
    const char* record = nullptr;
    int names = 0;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        constexpr const char code_page_option[] = "--code-page";
        constexpr std::size_t length = sizeof code_page_option - 1;
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && std::strlen(a) > length && std::memcmp(a, code_page_option, length) == 0 &&
                   a[length] == '=') {
            option = a + length + 1;
        } else if (options && std::strcmp(a, code_page_option) == 0 && i + 1 < argc) {
            option = argv[++i];
        } else if (options && std::strcmp(a, code_page_option) == 0) {
            cerr << "Option " << a << " needs a code page\n";
            convert::check_arguments(0, p);
        } else if (options && a[0] == '-' && a[1] != '\0') {
            cerr << "Unknown option " << a << "\n";
            convert::check_arguments(0, p);
        } else {
            record = a;
            ++names;
        }
    }
    convert::check_arguments(names + 1, p);
    choose_code_page(option);
    return record;
}

} // namespace

int run(int argc, char** argv, const convert::program& p) noexcept
{
    host::utf8_arguments(argc, argv);
    now.record = read_options(argc, argv, p);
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
    if (!shown_intact())
        kept("The copy of what record file ", now.record, " held when it was shown was changed in the text's folder");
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
