#include "edit/edit.hpp"

#include "convert/copy.hpp"
#include "edit/files.hpp"
#include "edit/letters.hpp"
#include "edit/message.hpp"
#include "edit/names.hpp"
#include "edit/options.hpp"
#include "edit/review.hpp"
#include "edit/say.hpp"
#include "edit/show.hpp"
#include "host/code_page.hpp"
#include "host/folders.hpp"
#include "host/processes.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "host/terminal.hpp"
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

// The run: its names, and how far it has come.
struct state {
    names name;
    bool fresh_made = false;        // whether the new record is there
    host::file fresh_file;          // the new record while it is open
    std::uint64_t shown_digest = 0; // of the copy of what was shown, as it was written
    std::uint64_t text_digest = 0;  // of the text as it was shown
    unsigned page = 0;              // the record's code page, 0 for none
    const char* charset = nullptr;  // the editor's character set, nullptr for the record's bytes
    bool converting = false;        // whether its text is in the editor's set
    bool conflict = false;          // whether a marker line refuses the text
    record_held held;               // what the record held beyond its text
    bool resumed = false;           // whether the text is an edit that an earlier run kept
};

state now;
code_page letters;

// What a failure leaves behind.  Before the editor has run there is no
// edit to keep: the text's folder goes, and the record was never touched.
// Once it has run, the text stays where the editor left it, with the copy
// of what was shown beside it; a new record that was begun goes, unless
// the record itself may be damaged or not in its place, and the new
// record's bytes are the ones to put there.
enum class leaves { nothing, edit, edit_and_new_record };

// Every failure ends here, once its message is written.  An open file is
// closed first: it cannot be removed on every host.  An edit taken up
// again stays as it was kept, whatever fails before the record is written.
[[noreturn]] void leave(leaves what) noexcept
{
    if (now.fresh_file.is_open())
        host::close(now.fresh_file);
    if (what == leaves::nothing && now.name.folder != nullptr && !now.resumed)
        host::remove_folder(now.name.folder);
    if (what != leaves::nothing && now.name.joined != nullptr)
        host::remove(now.name.joined);
    if (what == leaves::edit && now.fresh_made)
        host::remove(now.name.fresh);
    textstream::exit(255);
}

// A failure's message: what failed, in the parts given, and what the host
// said of the disk meanwhile, if anything.
template <class... Parts>
[[noreturn]] void fatal(const Parts&... parts) noexcept
{
    const char* trouble = host::disk_trouble();
    say_line({parts..., trouble != nullptr ? ": " : "", trouble != nullptr ? trouble : ""});
    leave(leaves::nothing);
}

[[noreturn]] void stopped_before_the_editor() noexcept
{
    fatal("Stopped by ", host::stop_name(), "; record file ", now.name.record, " is unchanged");
}

// Once the editor has run, no failure loses the edit, and the message says
// where it is, and the command that goes on with it.
template <class... Parts>
[[noreturn]] void kept(const Parts&... parts) noexcept
{
    const char* trouble = host::disk_trouble();
    say_line({parts..., trouble != nullptr ? ": " : "", trouble != nullptr ? trouble : "", "; record file ",
              now.name.record, " is unchanged, the edited text is kept in ", now.name.text,
              "; to finish it: fmedit --resume ", now.name.text, " ", now.name.record});
    leave(leaves::edit);
}

[[noreturn]] void stopped() noexcept
{
    kept("Stopped by ", host::stop_name(), "");
}

// Another program wrote the record after its text was made: writing the
// edit would undo that change, so nothing is written.
[[noreturn]] void changed_meanwhile() noexcept
{
    say_line({"Record file ", now.name.record,
              " was changed by another program while it was edited; the edited text is kept in ", now.name.text});
    leave(leaves::edit);
}

// The writing into the record itself failed part way: the record may be
// damaged, and its new bytes and its old ones are both kept.
[[noreturn]] void damaged() noexcept
{
    say_line({"Cannot write the new record into record file ", now.name.record,
              ", which may be damaged; its complete new bytes are kept in ", now.name.fresh, ", its old bytes in ",
              now.name.shown, ", the edited text in ", now.name.text});
    leave(leaves::edit_and_new_record);
}

// The old record went aside and could not be given its name back, nor
// could the new one take it: both are kept, and the message says where.
[[noreturn]] void not_in_place() noexcept
{
    say_line({"Record file ", now.name.record, " is not in its place: its old bytes are in ", now.name.aside,
              ", its complete new bytes in ", now.name.fresh, ", the edited text in ", now.name.text});
    leave(leaves::edit_and_new_record);
}

// The new record is in place, but a last step of putting it there failed:
// the record is written, and the message says what is left undone.
[[noreturn]] void written_but(const char* what, const char* where) noexcept
{
    say_line({"Record file ", now.name.record, " is written, but ", what, where});
    now.fresh_made = false;
    now.resumed = false;
    leave(leaves::nothing);
}

// An editor that failed, or that could not be started, with its text as it
// was shown: there is no edit to keep, but for one taken up again.
[[noreturn]] void nothing_edited(const char* editor, bool started) noexcept
{
    if (now.resumed)
        kept(started ? "Editor " : "Cannot start editor ", editor, started ? " failed" : "");
    say_line({started ? "Editor " : "Cannot start editor ", editor, started ? " failed" : "", "; record file ",
              now.name.record, " is unchanged"});
    leave(leaves::nothing);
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

// True when the copy of what was shown still holds what was written into
// it: the editor's command may have run over every file of the text's
// folder, and an edit compared with a rewritten copy could be taken for
// no edit at all.
bool shown_intact() noexcept
{
    std::uint64_t value = 0;
    return digest_of(now.name.shown, value) && value == now.shown_digest;
}

// Asks the user a question on the terminal: true when the answer, one key
// where the host asks so and else the line typed, is y or yes in any case,
// blanks around it left out.  What was typed before the question is
// thrown away, and the line is read a byte at a time, so that nothing
// after it is taken from the input.  A stop while it waits ends the run
// with the edit kept; the end of the input is a no.
bool asked(const char* question) noexcept
{
    host::forget_typed_ahead();
    cerr << question;
    cerr.flush();
    char c = 0;
    bool yes = false;
    if (host::answers_take_one_key()) {
        yes = host::read_answer(c) && (c == 'y' || c == 'Y');
    } else {
        char answer[4] = {};
        std::size_t n = 0;
        bool fits = true;
        while (host::read_answer(c) && c != '\n') {
            if (c == ' ' || c == '\t' || c == '\r')
                continue;
            fits = fits && n < sizeof answer - 1;
            if (fits)
                answer[n++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        yes = c == '\n' && fits && (std::strcmp(answer, "y") == 0 || std::strcmp(answer, "yes") == 0);
    }
    if (host::stopped())
        stopped();
    return yes;
}

// The edited text joined as fmjoin joins it, but for one final line end,
// which is taken away: it ends the last line, and stands for no field
// mark.  The join goes into the text's folder, whatever becomes of it.  A
// converted text that cannot be joined is refused, with the line that
// stopped it; what was joined goes.  emptied tells whether the join has
// no bytes at all.
const char* join_edit(bool& emptied) noexcept
{
    textstream::ifstream text;
    text.open(now.name.text);
    textstream::ofstream out;
    out.open(now.name.joined, ios::out | ios::noreplace);
    taken how;
    if (text && out && now.converting)
        how = letters.join(text, out, now.held.record_mark);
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
        kept("Cannot write the new record in the folder ", now.name.folder, "");
    if (how.how == taken::kind::whole) {
        host::file joined = host::open_read(now.name.joined);
        unsigned char first = 0;
        const long got = joined.is_open() ? host::read(joined, &first, 1) : -1;
        if (got < 0)
            kept("Cannot read the edited text", "", "");
        emptied = got == 0;
        return nullptr;
    }
    if (made)
        host::remove(now.name.joined);
    return stopped_join(how, now.page, now.charset);
}

// True when the edited text joins into what was shown.  Files are closed
// on return: an open file cannot be removed on every host.
bool unchanged() noexcept
{
    host::file edited = host::open_read(now.name.joined);
    host::file shown = host::open_read(now.name.shown);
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
    bool emptied = false;
    const bool as_shown = scan_text(now.name.text, edited) &&
                          refusal(edited, shown, now.converting, now.held) == nullptr && join_edit(emptied) == nullptr &&
                          unchanged();
    if (!as_shown) {
        host::remove(now.name.joined);
        kept("Editor ", editor, " failed");
    }
    nothing_edited(editor, status >= 0 && status != 126 && status != 127);
}

// The editor, or a program it left running, moved the text's folder or
// put another in its place: what is under its name now is no longer this
// run's, and nothing more is read or written there.
[[noreturn]] void folder_moved() noexcept
{
    say_line({"The folder ", now.name.folder, " of the edited text was moved or replaced while it was edited; "
              "record file ", now.name.record, " is unchanged"});
    leave(leaves::edit);
}

// Why a merge's conflict is not resolved yet: the first line of the text
// that is one of git's conflict markers; nullptr when there is none.
const char* unresolved() noexcept
{
    std::size_t line = 0;
    if (!first_marker(now.name.text, line)) {
        if (host::stopped())
            stopped();
        kept("Cannot read the edited text", "", "");
    }
    return line == 0 ? nullptr : marker_left(line);
}

// Why the edited text cannot stand for the record, or nullptr once it is
// joined; question is set where the user may have it written all the
// same.  What is refused outright comes first, so that a question is
// asked only of a text that nothing else refuses.
const char* reviewed(const findings& shown, findings& edited, const char*& question) noexcept
{
    question = nullptr;
    if (!scan_text(now.name.text, edited)) {
        if (host::stopped())
            stopped();
        kept("Cannot read the edited text", "", "");
    }
    const char* why = refusal(edited, shown, now.converting, now.held);
    if (why == nullptr && now.conflict)
        why = unresolved();
    if (why != nullptr)
        return why;
    bool emptied = false;
    why = join_edit(emptied);
    if (why != nullptr)
        return why;
    return doubt(edited, shown, now.converting, emptied, now.held, question);
}

// A refused text is kept, but for one that is still the text as it was
// shown (a conflict's markers left as they were, when the user gave up):
// that is no edit, and nothing is left.
[[noreturn]] void refused(const char* why) noexcept
{
    std::uint64_t value = 0;
    if (!digest_of(now.name.text, value) || value != now.text_digest)
        kept(why, "", "");
    say_line({why, "; record file ", now.name.record, " is unchanged"});
    leave(leaves::nothing);
}

// Runs the editor until it saves a text that can stand for the record, and
// joins it: on a terminal the user may edit a refused text again, or have
// a text that may not be what was meant written all the same.
void edit_text(const findings& shown) noexcept
{
    const char* editor = chosen_editor();
    // As git takes it, ":" is an editor that changes nothing.
    const bool none = std::strcmp(editor, ":") == 0;
    for (;;) {
        textstream::cout.flush();
        const int status = none ? 0 : host::run_command(editor, now.name.text);
        if (host::stopped())
            stopped();
        if (!host::folder_in_place(now.name.folder))
            folder_moved();
        if (status != 0)
            editor_failed(editor, status, shown);
        findings edited;
        const char* question = nullptr;
        const char* why = reviewed(shown, edited, question);
        if (why == nullptr)
            return;
        if (edited.ctrl_z != 0 && host::editors_stop_at_ctrl_z())
            kept("The edited text holds a Ctrl-Z, after which DOS editors read nothing: it is not edited again", "", "");
        if (!host::can_ask())
            refused(why);
        say_line({why});
        if (question != nullptr && asked(question))
            return;
        host::remove(now.name.joined);
        if (!asked("Edit the text again (y/n)? "))
            refused(why);
    }
}

// True when the file record has open, from its start, still holds exactly
// what was shown; a record that cannot be read fails the run.
bool still_as_shown(const host::file& record) noexcept
{
    host::file shown = host::open_read(now.name.shown);
    bool failed = !shown.is_open();
    const bool same = !failed && same_bytes(record, shown, failed);
    if (failed)
        kept("Cannot read record file ", now.name.record, "");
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
    host::file record = host::open_update(now.name.target);
    if (!record.is_open())
        kept("Cannot put the new record in place of ", now.name.record, "");
    if (!still_as_shown(record))
        changed_meanwhile();
    if (host::stopped())
        stopped();
    now.fresh_file = host::open_read(now.name.fresh);
    if (!now.fresh_file.is_open())
        kept("Cannot put the new record in place of ", now.name.record, "");
    const host::write_over room = host::ready_to_write_over(record, now.fresh_file);
    if (room == host::write_over::no_room)
        kept("The disk of record file ", now.name.record, " has no room for the new record");
    if (room != host::write_over::ready)
        kept("Cannot put the new record in place of ", now.name.record, "");
    bool ok = copy_bytes(now.fresh_file, record, false) == copied::whole && host::cut_here(record) &&
              host::flush_to_disk(record);
    ok = host::close(record) && ok;
    host::close(now.fresh_file);
    if (!ok)
        damaged();
    host::remove(now.name.fresh);
    now.fresh_made = false;
}

// The record is written anew beside itself and on the disk before it
// takes the old one's place, in one step where the new file can be given
// all the old one had but its bytes, and else by writing into the old one.
// Until then the old record is whole, whatever fails or stops the run, and
// it must still hold what was shown when the new one is ready.
void put_in_place() noexcept
{
    host::file edited = host::open_read(now.name.joined);
    if (!edited.is_open())
        kept("Cannot read the edited text", "", "");
    now.fresh_file = host::open_write(now.name.fresh, host::create | host::exclusive, 0600);
    if (!now.fresh_file.is_open())
        kept("Cannot write a new record file beside ", now.name.record, "");
    now.fresh_made = true;
    const copied how = copy_bytes(edited, now.fresh_file, true);
    if (how == copied::stopped)
        stopped();
    if (how == copied::read_failed)
        kept("Cannot read the edited text", "", "");
    if (how != copied::whole || !host::flush_to_disk(now.fresh_file))
        kept("Cannot write a new record file beside ", now.name.record, "");
    // From the last comparison until the new record is in place no other
    // run gets here: one that does waits, and then finds the record
    // changed.
    host::holding holding = host::holding::held;
    const host::file held = host::hold(now.name.target, holding);
    if (host::stopped())
        stopped();
    if (holding == host::holding::failed)
        kept("Cannot hold record file ", now.name.record, " against another run of fmedit, which may be writing it");
    // A FIFO, a device or a folder that another program put in the
    // record's place is opened without waiting, or not at all, and is no
    // record.
    host::file record = host::open_record(now.name.target);
    if (!record.is_open() && !host::is_folder(now.name.target))
        kept("Cannot open record file ", now.name.record, " again to put the new record in its place");
    if (!host::is_disk_file(record))
        changed_meanwhile();
    const bool whole = host::ready_to_replace(record, now.fresh_file, now.name.target);
    if (!host::close(now.fresh_file))
        kept("Cannot write a new record file beside ", now.name.record, "");
    if (!still_as_shown(record))
        changed_meanwhile();
    record = host::file();
    if (host::stopped())
        stopped();
    const host::replaced put = whole ? host::replace(now.name.fresh, now.name.target, now.name.aside) : host::replaced::unchanged;
    if (put == host::replaced::aside)
        not_in_place();
    if (put == host::replaced::unchanged_bare)
        kept("Cannot put the new record in place of ", now.name.record,
             ", nor give it back its attributes (read-only, hidden, system)");
    if (put == host::replaced::old_left)
        written_but("its old bytes are left in ", now.name.aside);
    if (put == host::replaced::bare)
        written_but("its attributes (read-only, hidden, system) could not be given to it", "");
    if (put == host::replaced::done)
        now.fresh_made = false;
    else
        write_in_place();
}

// True when a new file can be made beside the record, as its new record
// will be: a folder that may not be written, or a disk that is
// write-protected, is found out before anything is edited.
bool can_write_beside() noexcept
{
    if (!host::open_write(now.name.fresh, host::create | host::exclusive, 0600).is_open())
        return false;
    host::remove(now.name.fresh);
    return true;
}

// The letters of the record's code page in the editor's character set;
// false, with a message, when the host cannot convert them.
bool load_letters() noexcept
{
    if (!letters.load(now.page)) {
        message number;
        number.number(now.page, 10, 1);
        say_line({"Code page ", number.text,
                  " cannot be converted on this system; --code-page=none edits the record's bytes as they are"});
        return false;
    }
    if (std::strcmp(now.charset, "UTF-8") != 0 && !letters.in_charset(now.charset)) {
        say_line({"The editor's character set ", now.charset,
                  " cannot be converted on this system; a UTF-8 locale, or --code-page=none, edits the record"});
        return false;
    }
    return true;
}

// What a record holds as it is read, a block at a time, into its copy
// (when copy is open): its digest and what it holds beyond its text; false
// when it cannot be read or the copy written.
bool take_in(const host::file& record, const host::file& copy, bool& cannot_keep) noexcept
{
    bool failed = false;
    unsigned char block[textstream::filebuf::block];
    digest d;
    for (long got; (got = host::read(record, block, sizeof block)) != 0;) {
        if (got < 0)
            return false;
        const auto n = static_cast<std::size_t>(got);
        for (unsigned char b : {textstream::LF, textstream::CR, textstream::EOF_MARK})
            cannot_keep |= std::memchr(block, b, n) != nullptr;
        now.held.bytes = true;
        now.held.record_mark |= std::memchr(block, convert::RECORD_MARK, n) != nullptr;
        d.feed(block, n);
        failed |= copy.is_open() && host::write(copy, block, n) != got;
    }
    now.shown_digest = d.value;
    return !failed;
}

// The record's text made from its copy by fmsplit's rules, with a line end
// after the last field too, into name: what it holds, and its digest.
// Files are closed before any failure is reported: an open file cannot be
// removed on every host.
findings make_text(const char* name) noexcept
{
    textstream::ifstream from;
    from.open(now.name.shown);
    textstream::ofstream text;
    text.open(name, ios::out | ios::noreplace);
    taken how;
    if (from && text) {
        if (now.converting && host::text_mark())
            text << "\xef\xbb\xbf";
        if (now.converting)
            how = letters.show(from, text);
        else
            convert::copy<FIELD_MARK, LF>(from, text);
        text.put(static_cast<char>(LF));
    }
    const bool copy_unread = !from.is_open() || from.bad();
    bool write_failed = !text;
    from.close();
    text.close();
    if (copy_unread)
        fatal("Cannot read the copy of record file ", now.name.record, " in the folder of its text");
    if (how.how != taken::kind::whole)
        fatal("Record file ", now.name.record, not_shown(how, now.page, now.charset));
    findings shown;
    if (write_failed || !text)
        fatal("Cannot write text file ", name, "");
    if (!scan_text(name, shown) || !digest_of(name, now.text_digest)) {
        if (host::stopped())
            stopped_before_the_editor();
        fatal("Cannot read text file ", name, "");
    }
    return shown;
}

// How the text was made, beside it, so that a later run goes on with it
// as this one would: the code page as the user names it, the editor's
// character set ("-" for the record's bytes), and whether a marker line
// refuses the text.
bool write_settings() noexcept
{
    message m;
    if (now.page == 0)
        m << "none";
    else
        m.number(now.page, 10, 1);
    m << " " << (now.converting ? now.charset : "-") << (now.conflict ? " conflict" : "") << "\n";
    host::file f = host::open_write(now.name.settings, host::create | host::exclusive, 0600);
    const bool written = f.is_open() && host::write(f, m.text, m.n) == static_cast<long>(m.n);
    return host::close(f) && written;
}

// An exact copy of the record, what is shown, and the record's text made
// from it, in the private folder, with how it was made.
findings show(const host::file& record) noexcept
{
    host::file copy = host::open_write(now.name.shown, host::create | host::exclusive, 0600);
    if (!copy.is_open())
        fatal("Cannot write a copy of record file ", now.name.record, " in the folder of its text");
    bool cannot_keep = false;
    const bool read = take_in(record, copy, cannot_keep);
    const bool written = host::close(copy) && read;
    if (!read)
        fatal("Cannot read record file ", now.name.record, "");
    if (cannot_keep)
        fatal("Record file ", now.name.record, " holds a CR, an LF or a Ctrl-Z, which its text cannot keep");
    if (!written || !write_settings())
        fatal("Cannot write a copy of record file ", now.name.record, " in the folder of its text");
    return make_text(now.name.text);
}

// A new edit: a private folder for the text, the run's names in it, and
// the record shown there, once a new record is known to be writable
// beside the record.
findings begin(const host::file& record) noexcept
{
    const char* folder = host::make_private_folder("fmedit");
    if (folder == nullptr)
        fatal("Cannot make a folder in ", host::temporary_folder(), " for the text of record file ", now.name.record);
    if (!make_names(now.name, now.name.record, folder))
        fatal("Not enough memory to edit record file ", now.name.record, "");
    if (!can_write_beside())
        fatal("Cannot write a new record file beside ", now.name.record, "");
    return show(record);
}

// The settings of an earlier run, as write_settings() wrote them: false
// when there are none, or they cannot be read.
bool read_settings() noexcept
{
    static char text[80];
    host::file f = host::open_read(now.name.settings);
    const long got = f.is_open() ? host::read(f, text, sizeof text - 1) : -1;
    if (got <= 0 || text[got - 1] != '\n')
        return false;
    text[got - 1] = '\0';
    char* set = std::strchr(text, ' ');
    if (set == nullptr)
        return false;
    *set++ = '\0';
    char* rest = std::strchr(set, ' ');
    if (rest != nullptr)
        *rest++ = '\0';
    now.conflict = rest != nullptr && std::strcmp(rest, "conflict") == 0;
    unsigned page = 0;
    if (!code_page_named(text, page))
        return false;
    now.page = page;
    now.charset = std::strcmp(set, "-") == 0 ? nullptr : set;
    now.converting = now.page != 0 && now.charset != nullptr;
    return true;
}

// True when two names are the same but for the case of their ASCII
// letters, as DOS and Windows take names.
bool same_letters(const char* a, const char* b) noexcept
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (; *a != '\0' && upper(*a) == upper(*b); ++a, ++b)
        ;
    return upper(*a) == upper(*b);
}

// The folder of a kept text, named as the text is up to its own name; held
// until the process ends.
const char* folder_of(const char* text) noexcept
{
    const std::size_t n = static_cast<std::size_t>(host::base_name(text) - text);
    auto* folder = static_cast<char*>(std::malloc(n + 1));
    if (folder == nullptr)
        return nullptr;
    std::memcpy(folder, text, n);
    folder[n > 0 ? n - 1 : 0] = '\0';
    return folder;
}

// An edit kept by an earlier run, taken up again: its folder becomes this
// run's, the copy of what was shown there is the record as it was shown,
// and the text is made from it once more, beside the kept one, to know
// what it held.  Nothing in the folder is changed if the run cannot go on.
findings resume(const char* text) noexcept
{
    now.resumed = true;
    const char* named = folder_of(text);
    now.name.folder = named;
    const char* folder = named != nullptr && *named != '\0' ? host::take_private_folder(named, "fmedit") : nullptr;
    if (folder == nullptr || !make_names(now.name, now.name.record, folder) ||
        !same_letters(host::base_name(now.name.text), host::base_name(text)) || !host::open_text(text).is_open() ||
        !read_settings())
        fatal("Text file ", text, " is no edit of record file ", now.name.record, " that fmedit kept");
    std::free(const_cast<char*>(now.name.text));
    now.name.text = text;
    if (now.converting && !load_letters())
        textstream::exit(255);
    host::file copy = host::open_read(now.name.shown);
    bool cannot_keep = false;
    if (!copy.is_open() || !take_in(copy, host::file(), cannot_keep) || cannot_keep)
        fatal("Cannot read the copy of record file ", now.name.record, " in the folder of its text");
    if (!can_write_beside())
        fatal("Cannot write a new record file beside ", now.name.record, "");
    const char* again = now.name.again;
    host::remove(again);
    const findings shown = make_text(again);
    host::remove(again);
    return shown;
}

} // namespace

int run(int argc, char** argv, const convert::program& p) noexcept
{
    host::utf8_arguments(argc, argv);
    const command_line line = read_command_line(argc, argv, p);
    now.name.record = line.record;
    now.page = line.page;
    now.conflict = line.conflict;
    now.charset = host::editor_charset();
    now.converting = now.page != 0 && now.charset != nullptr;
    if (line.resume == nullptr && now.converting && !load_letters())
        textstream::exit(255);
    if (line.show)
        return show_text(now.name.record, now.converting ? &letters : nullptr);
    host::catch_stops();

    // A record that could not be written back is refused before any work
    // is done on it; a FIFO or a device is opened without waiting for it,
    // and refused.
    findings shown;
    {
        host::file record = host::open_record(now.name.record);
        if (host::is_folder(now.name.record))
            fatal("Record file ", now.name.record, " is a folder");
        if (!record.is_open())
            fatal("Cannot open record file ", now.name.record, " for input");
        if (!host::is_disk_file(record) || !host::open_write(now.name.record, 0, 0).is_open())
            fatal("Cannot open record file ", now.name.record, " for output");
        shown = line.resume != nullptr ? resume(line.resume) : begin(record);
    }
    if (host::stopped())
        stopped_before_the_editor();

    edit_text(shown);
    if (!shown_intact())
        kept("The copy of what record file ", now.name.record, " held when it was shown was changed in the text's folder");
    if (unchanged()) {
        host::remove_folder(now.name.folder);
        textstream::cout << "Record file " << now.name.record << " is unchanged\n";
        return 0;
    }
    if (host::stopped())
        stopped();
    put_in_place();
    host::remove_folder(now.name.folder);
    textstream::cout << p.completed << "\n";
    return 0;
}

} // namespace edit
