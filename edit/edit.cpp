#include "edit/edit.hpp"

#include "convert/copy.hpp"
#include "edit/files.hpp"
#include "edit/letters.hpp"
#include "edit/merge.hpp"
#include "edit/message.hpp"
#include "edit/names.hpp"
#include "edit/options.hpp"
#include "edit/review.hpp"
#include "edit/say.hpp"
#include "edit/show.hpp"
#include "host/code_page.hpp"
#include "host/environment.hpp"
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
#include <new>

namespace edit {

namespace {

using convert::FIELD_MARK;
using convert::LF;
using textstream::cerr;
using textstream::ios;

// How the texts of a run are made and taken back: the same for each of
// its records.
struct rules {
    unsigned page = 0;              // the records' code page, 0 for none
    const char* charset = nullptr;  // the editor's character set, nullptr for the records' bytes
    bool converting = false;        // whether a text is in the editor's set
    const char* editor = nullptr;   // the command of the user's editor
    char* settings = nullptr;       // what an earlier run kept of them, which charset may lead into
    bool page_named = false;        // whether the user named the code page for this run
    bool several = false;           // whether the run edits more than one record
    code_page letters;

    // Whether a text is in the editor's set: never where the host
    // converts nothing, which the compiler sees at every use, so that no
    // conversion is in such a host's program.
    [[gnu::always_inline]] bool converts() const noexcept { return host::converts_letters() && converting; }
};

// How a record's edit ended, as the run's last lines tell it.
enum class ends { pending, shown, written, unchanged, kept, at_risk, written_but, not_edited };

// One record's edit: its names, what it held, and how far it has come.
// What a failure leaves behind is decided from the progress alone.
// Before the editor has run there is no edit to keep: the text's folder
// goes (but for an edit taken up again, which stays as it was kept), and
// the record was never touched.  Once it has run, the text stays where the
// editor left it, with the copy of what was shown beside it; a new record
// that was begun goes, unless its bytes are the ones to put in the
// record's place (the record may be damaged, or not in its place).
struct record_edit {
    rules* how = nullptr;
    names name;
    host::file folder;              // its text's folder, held
    findings shown;                 // what its text held as it was shown
    std::uint64_t shown_digest = 0; // of the copy of what was shown, as it was written
    std::uint64_t text_digest = 0;  // of the text as it was shown
    record_held held;               // what the record held beyond its text
    host::file fresh_file;          // the new record while it is open
    host::file taken;               // the hold on the edit against other runs, while it is held
    bool linked = false;            // whether the record's name was a symbolic link when it was shown
    bool resumed = false;           // whether the text is an edit as it stands, kept whatever it looks like
                                    // (an earlier run kept it, or another writer's change is merged into it)
    bool markers_refused = false;   // whether a marker line refuses its text
    bool met_writer = false;        // whether the last comparison found the record written meanwhile
    bool edited = false;            // whether the text may hold an edit to keep
    bool fresh_made = false;        // whether a new record is begun beside the record
    bool fresh_needed = false;      // whether the new record's bytes are the only whole ones
    bool folder_lost = false;       // whether the text's folder was moved: nothing is done there
    ends end = ends::pending;
};

// Every failure of a record ends here, once its message is written: an
// open file is closed first (it cannot be removed on every host), and what
// stays is what the record's progress says.  False, for the caller to
// return.
bool ended(record_edit& r) noexcept
{
    if (r.fresh_file.is_open())
        host::close(r.fresh_file);
    r.taken = host::file();
    if (!r.edited && r.name.folder != nullptr && !r.resumed)
        host::remove_folder(r.folder, r.name.folder);
    // What was joined or merged beside the text is made again by any run
    // that goes on with it.
    for (const char* name : {r.name.joined, r.name.theirs, r.name.merged, r.name.again}) {
        if (r.edited && name != nullptr && !r.folder_lost)
            host::remove(name);
    }
    if (r.edited && r.fresh_made && !r.fresh_needed)
        host::remove(r.name.fresh);
    r.folder = host::file();
    r.end = !r.edited ? ends::not_edited : r.fresh_needed ? ends::at_risk : ends::kept;
    return false;
}

// The command that finishes the edit kept in r's text, as the host's
// command line takes it whatever the names hold (a record named as an
// option would be comes after "--"), in words to follow "to finish it: ".
struct finishing {
    explicit finishing(const record_edit& r) noexcept
        : text(host::shell_word(r.name.text)), record(host::shell_word(r.name.record)),
          between(r.name.record[0] == '-' ? " -- " : " "), text_(r.name.text), record_(r.name.record)
    {
    }
    ~finishing()
    {
        if (text != text_)
            std::free(const_cast<char*>(text));
        if (record != record_)
            std::free(const_cast<char*>(record));
    }
    finishing(const finishing&) = delete;
    finishing& operator=(const finishing&) = delete;
    const char* text;
    const char* record;
    const char* between;

private:
    const char* text_;
    const char* record_;
};

// A failure's message: what failed, in the parts given, what the host said
// of the disk meanwhile, if anything, and, once there is an edit to keep,
// where it is and the command that goes on with it.
bool fail(record_edit& r, std::initializer_list<const char*> parts) noexcept
{
    const char* trouble = host::disk_trouble();
    const char* why = trouble != nullptr ? ": " : "";
    if (trouble == nullptr)
        trouble = "";
    if (r.edited) {
        const finishing way(r);
        say_line(parts, {why, trouble, "; record file ", r.name.record, " is unchanged, the edited text is kept in ",
                         r.name.text, "; to finish it: fmedit --resume ", way.text, way.between, way.record});
    } else {
        say_line(parts, {why, trouble});
    }
    return ended(r);
}

bool stopped(record_edit& r) noexcept
{
    if (r.edited)
        return fail(r, {"Stopped by ", host::stop_name()});
    return fail(r, {"Stopped by ", host::stop_name(), "; record file ", r.name.record, " is unchanged"});
}

// Nothing is edited after all: the text is as it was shown.
bool nothing_edited(record_edit& r, const char* why, const char* editor, const char* after) noexcept
{
    if (r.resumed)
        return fail(r, {why, editor, after});
    r.edited = false;
    return fail(r, {why, editor, after, "; record file ", r.name.record, " is unchanged"});
}

// Another program wrote the record after its text was made: writing the
// edit would undo that change, so nothing is written.
bool changed_meanwhile(record_edit& r) noexcept
{
    const finishing way(r);
    say_line({"Record file ", r.name.record,
              " was changed by another program while it was edited; the edited text is kept in ", r.name.text,
              "; to finish it: fmedit --resume ", way.text, way.between, way.record});
    return ended(r);
}

// The record's name no longer leads to the record the way it did when it
// was shown: nothing there is merged into or written, and the edit is
// kept for the user to finish once the record is in its place again.
bool replaced_meanwhile(record_edit& r) noexcept
{
    return fail(r, {"Record file ", r.name.record, " was replaced while it was edited: its name now leads to "
                    "another file through a link, or to a file of another kind"});
}

// The writing into the record itself failed part way: the record may be
// damaged, and its new bytes and its old ones are both kept.
bool damaged(record_edit& r) noexcept
{
    say_line({"Cannot write the new record into record file ", r.name.record,
              ", which may be damaged; its complete new bytes are kept in ", r.name.fresh, ", its old bytes in ",
              r.name.shown, ", the edited text in ", r.name.text});
    r.fresh_needed = true;
    return ended(r);
}

// The old record went aside and could not be given its name back, nor
// could the new one take it: both are kept, and the message says where.
bool not_in_place(record_edit& r) noexcept
{
    say_line({"Record file ", r.name.record, " is not in its place: its old bytes are in ", r.name.aside,
              ", its complete new bytes in ", r.name.fresh, ", the edited text in ", r.name.text});
    r.fresh_needed = true;
    return ended(r);
}

// The new record is in place, but a last step of putting it there failed:
// the record is written, and the message says what is left undone.
bool written_but(record_edit& r, const char* what, const char* where) noexcept
{
    say_line({"Record file ", r.name.record, " is written, but ", what, where});
    r.edited = r.resumed = r.fresh_made = false;
    ended(r);
    r.end = ends::written_but;
    return false;
}

// The editor, or a program it left running, moved the text's folder or
// put another in its place: what is under its name now is no longer this
// run's, and nothing more is read or written there.
bool folder_moved(record_edit& r) noexcept
{
    say_line({"The folder ", r.name.folder, " of the edited text was moved or replaced while it was edited; "
              "record file ", r.name.record, " is unchanged"});
    r.folder_lost = true;
    return ended(r);
}

// A text that cannot be read once the editor has run: a stop on the way
// counts as what it is.
bool unreadable(record_edit& r) noexcept
{
    if (host::stopped())
        return stopped(r);
    return fail(r, {"Cannot read the edited text"});
}

// The record in a question, in two words to put one after the other: "the
// record", or where the run edits several, the record by its name.
struct the_record {
    explicit the_record(const record_edit& r) noexcept
        : what(r.how->several ? "record file " : "the record"), name(r.how->several ? r.name.record : "")
    {
    }
    const char* what;
    const char* name;
};

// Why a text is refused or doubted; where the run edits several records,
// its edited text is named as that record's.
void say_why(const record_edit& r, const char* why) noexcept
{
    constexpr const char edited[] = "edited text";
    const char* at = why;
    for (; *at != '\0'; ++at) {
        std::size_t k = 0;
        while (edited[k] != '\0' && at[k] == edited[k])
            ++k;
        if (edited[k] == '\0')
            break;
    }
    if (!r.how->several || *at == '\0') {
        say_line({why});
        return;
    }
    at += sizeof edited - 1;
    message head;
    for (const char* p = why; p != at; ++p)
        head.text[head.n++] = *p;
    say_line({head.text, " of record file ", r.name.record, at});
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

// True when a file still holds the bytes whose digest was taken of it.
bool as_digested(const char* name, std::uint64_t digested) noexcept
{
    std::uint64_t value = 0;
    return digest_of(name, value) && value == digested;
}

// Asks the user a question on the terminal: true when the answer, one key
// where the host asks so and else the line typed, is y or yes in any case,
// blanks around it left out.  What was typed before the question is
// thrown away, and the line is read a byte at a time, so that nothing
// after it is taken from the input.  The end of the input, or a stop while
// it waits, is a no; the caller looks for the stop.
bool asked(std::initializer_list<const char*> question) noexcept
{
    host::forget_typed_ahead();
    for (const char* part : question)
        cerr << part;
    cerr.flush();
    char c = 0;
    if (host::answers_take_one_key())
        return host::read_answer(c) && (c == 'y' || c == 'Y') && !host::stopped();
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
    return c == '\n' && fits && (std::strcmp(answer, "y") == 0 || std::strcmp(answer, "yes") == 0) &&
           !host::stopped();
}

// The edited text joined as fmjoin joins it, but for one final line end,
// which is taken away: it ends the last line, and stands for no field
// mark.  The join goes into the text's folder, whatever becomes of it.  A
// converted text that cannot be joined is refused, in why, with the line
// that stopped it; what was joined goes.  emptied tells whether the join
// has no bytes at all.
bool join_edit(record_edit& r, bool& emptied, const char*& why) noexcept
{
    textstream::ifstream text;
    text.open(r.name.text);
    textstream::ofstream out;
    out.open(r.name.joined, ios::out | ios::noreplace);
    taken how;
    if (text && out && r.how->converts())
        how = r.how->letters.join(text, out, r.held.record_mark);
    else if (text && out)
        convert::copy<LF, FIELD_MARK, true>(text, out);
    const bool unread = !text.is_open() || text.bad();
    bool unwritten = !out;
    const bool made = out.is_open();
    text.close();
    out.close();
    unwritten |= !out;
    if (unread)
        return unreadable(r);
    if (unwritten)
        return fail(r, {"Cannot write the new record in the folder ", r.name.folder});
    if (how.how == taken::kind::whole) {
        host::file joined = host::open_read(r.name.joined);
        unsigned char first = 0;
        const long got = joined.is_open() ? host::read(joined, &first, 1) : -1;
        joined = host::file();
        if (got < 0)
            return unreadable(r);
        emptied = got == 0;
        return true;
    }
    if (made)
        host::remove(r.name.joined);
    why = stopped_join(how, r.how->page, r.how->charset);
    return true;
}

// Whether the edited text joins into what was shown, in same, once the
// copy of what was shown is known to be still as it was written: the
// editor's command may have run over every file of the text's folder, and
// an edit compared with a rewritten copy could be taken for no edit at
// all.  One pass over both.  Files are closed on return: an open file
// cannot be removed on every host.
bool unchanged(record_edit& r, bool& same) noexcept
{
    host::file edited = host::open_read(r.name.joined);
    host::file shown = host::open_read(r.name.shown);
    std::uint64_t digested = 0;
    const bool there = shown.is_open();
    const bool read = edited.is_open() && there && same_bytes_digested(edited, shown, same, digested);
    edited = host::file();
    shown = host::file();
    if (!there || (read && digested != r.shown_digest))
        return fail(r, {"The copy of what record file ", r.name.record,
                        " held when it was shown was changed in the text's folder"});
    return read || unreadable(r);
}

// Why the edited text cannot stand for the record, in why, or nullptr
// once it is joined; question is set where the user may have it written
// all the same.  What is refused outright comes first, so that a question
// is asked only of a text that nothing else refuses.
bool reviewed(record_edit& r, findings& edited, const char*& why, const char*& question) noexcept
{
    question = why = nullptr;
    if (!scan_text(r.name.text, edited, nullptr))
        return unreadable(r);
    const char* charset = r.how->converts() ? r.how->charset : nullptr;
    why = refusal(edited, r.shown, charset, r.held);
    std::size_t line = 0;
    if (why == nullptr && r.markers_refused) {
        if (!first_marker(r.name.text, line))
            return unreadable(r);
        why = line == 0 ? nullptr : marker_left(line);
    }
    if (why != nullptr)
        return true;
    bool emptied = false;
    if (!join_edit(r, emptied, why))
        return false;
    if (why != nullptr)
        why = join_refusal(why, edited, r.shown, charset);
    else
        why = doubt(edited, r.shown, charset, emptied, r.held, question);
    return true;
}

// A refused text is kept, but for one that is still the text as it was
// shown (a conflict's markers left as they were, when the user gave up):
// that is no edit, and nothing is left.
bool refused(record_edit& r, const char* why) noexcept
{
    if (!as_digested(r.name.text, r.text_digest))
        return fail(r, {why});
    return nothing_edited(r, why, "", "");
}

// What came of a run of the editor on the record's text, with its exit
// status: on a terminal the user may edit a refused text again, or have a
// text that may not be what was meant written all the same, until the
// text is joined.  An editor that failed, or that could not be started
// (the shell's 126 and 127 say so), leaves nothing when the text is still
// as it was shown: there is no edit to keep.
bool edit_text(record_edit& r, const char* editor, int status) noexcept
{
    for (;;) {
        r.edited = true;
        if (host::stopped())
            return stopped(r);
        if (!host::folder_in_place(r.folder, r.name.folder))
            return folder_moved(r);
        const bool started = status >= 0 && status != 126 && status != 127;
        if (status != 0 && !as_digested(r.name.text, r.text_digest))
            return fail(r, {"Editor ", editor, " failed"});
        if (status != 0)
            return nothing_edited(r, started ? "Editor " : "Cannot start editor ", editor, started ? " failed" : "");
        findings edited;
        const char* question = nullptr;
        const char* why = nullptr;
        if (!reviewed(r, edited, why, question))
            return false;
        if (why == nullptr)
            return true;
        if (edited.ctrl_z != 0 && host::editors_stop_at_ctrl_z())
            return fail(r, {"The edited text holds a Ctrl-Z, after which DOS editors read nothing: it is not edited again"});
        if (!host::can_ask())
            return refused(r, why);
        say_why(r, why);
        const the_record it(r);
        if (question != nullptr && asked({"Write ", it.what, it.name, question}))
            return true;
        host::remove(r.name.joined);
        const bool again = !host::stopped() && asked({"Edit the text", r.how->several ? " of record file " : "",
                                                      r.how->several ? r.name.record : "", " again (y/n)? "});
        if (host::stopped())
            return stopped(r);
        if (!again)
            return refused(r, why);
        textstream::cout.flush();
        status = host::run_command(editor, &r.name.text, 1);
    }
}

// True while the record's name leads to the file record has open (opened
// by open_record_itself(), or not opened) the way it led when the record
// was shown: no symbolic link where there was none, a link to the same
// name as then, nothing but a file on a disk, and not another file with
// other names, which would be written through them.  A program that puts
// a new file of its own in the record's place under its name is a writer
// like any other.  A name that leads to nothing is left to the caller.
bool reached_as_shown(const record_edit& r, const host::file& record) noexcept
{
    if (host::is_link(r.name.target) || host::is_folder(r.name.target) ||
        (record.is_open() && !host::is_disk_file(record)))
        return false;
    if (!r.linked && host::is_link(r.name.record))
        return false;
    if (r.linked) {
        const char* now = host::final_name(r.name.record);
        const bool elsewhere = std::strcmp(now, r.name.target) != 0;
        if (now != r.name.record)
            std::free(const_cast<char*>(now));
        if (elsewhere)
            return false;
    }
    host::identity now;
    return r.name.mark == nullptr || !record.is_open() || !host::identify(record, now) ||
           std::strcmp(now.mark, r.name.mark) == 0 || now.names <= 1;
}

// True when the file record has open, from its start, still holds what was
// shown: the bytes whose digest was taken as they were copied, in one pass
// over the record alone; a record that cannot be read goes no further, and
// one that another program wrote goes back to the caller, to merge, with
// nothing beside it.
bool still_as_shown(record_edit& r, const host::file& record) noexcept
{
    std::uint64_t now = 0;
    if (!digest_of(record, now))
        return fail(r, {"Cannot read record file ", r.name.record});
    if (now == r.shown_digest)
        return true;
    // The new record begun beside it is no longer the one to write.
    if (r.fresh_file.is_open())
        host::close(r.fresh_file);
    if (r.fresh_made)
        host::remove(r.name.fresh);
    r.fresh_made = false;
    r.met_writer = true;
    return false;
}

// The new record, complete and on the disk beside the record, is written
// into the record itself: the record keeps everything but its bytes.  The
// disk keeps room for the new bytes first, so that a full disk leaves the
// record as it was; the new bytes go over the old from the start, and the
// record is cut where they end.  Should the writing still fail, the
// complete new record stays beside it and the old one in the text's
// folder, and the message names both.
bool write_in_place(record_edit& r) noexcept
{
    host::file record = host::open_update(r.name.target);
    if (!record.is_open())
        return fail(r, {"Cannot put the new record in place of ", r.name.record});
    if (!still_as_shown(r, record))
        return false;
    if (host::stopped())
        return stopped(r);
    r.fresh_file = host::open_read(r.name.fresh);
    if (!r.fresh_file.is_open())
        return fail(r, {"Cannot put the new record in place of ", r.name.record});
    const host::write_over room = host::ready_to_write_over(record, r.fresh_file);
    if (room == host::write_over::no_room)
        return fail(r, {"The disk of record file ", r.name.record, " has no room for the new record"});
    if (room != host::write_over::ready)
        return fail(r, {"Cannot put the new record in place of ", r.name.record});
    bool ok = copy_bytes(r.fresh_file, record, false) == copied::whole && host::cut_here(record) &&
              host::flush_to_disk(record);
    ok = host::close(record) && ok;
    host::close(r.fresh_file);
    if (!ok)
        return damaged(r);
    host::remove(r.name.fresh);
    r.fresh_made = false;
    return true;
}

// The record is written anew beside itself and on the disk before it
// takes the old one's place, in one step where the new file can be given
// all the old one had but its bytes, and else by writing into the old one.
// Until then the old record is whole, whatever fails or stops the run, and
// it must still hold what was shown when the new one is ready.
bool put_in_place(record_edit& r) noexcept
{
    host::file edited = host::open_read(r.name.joined);
    if (!edited.is_open())
        return unreadable(r);
    r.fresh_file = host::open_write(r.name.fresh, host::create | host::exclusive, 0600);
    if (!r.fresh_file.is_open())
        return fail(r, {"Cannot write a new record file beside ", r.name.record});
    r.fresh_made = true;
    const copied how = copy_bytes(edited, r.fresh_file, true);
    edited = host::file();
    if (how == copied::stopped)
        return stopped(r);
    if (how == copied::read_failed)
        return unreadable(r);
    if (how != copied::whole || !host::flush_to_disk(r.fresh_file))
        return fail(r, {"Cannot write a new record file beside ", r.name.record});
    if (!reached_as_shown(r, host::open_record_itself(r.name.target)))
        return replaced_meanwhile(r);
    // From the last comparison until the new record is in place no other
    // run gets here: one that does waits, and then finds the record
    // changed.
    host::holding holding = host::holding::held;
    const host::file held = host::hold(r.name.target, holding);
    if (host::stopped())
        return stopped(r);
    if (holding == host::holding::failed)
        return fail(r, {"Cannot hold record file ", r.name.record, " against another run of fmedit, which may be writing it"});
    // A FIFO, a device or a folder that another program put in the
    // record's place is opened without waiting, or not at all, and is no
    // record; nor is a link put there.
    host::file record = host::open_record_itself(r.name.target);
    if (!reached_as_shown(r, record))
        return replaced_meanwhile(r);
    if (!record.is_open())
        return fail(r, {"Cannot open record file ", r.name.record, " again to put the new record in its place"});
    const bool whole = host::ready_to_replace(record, r.fresh_file, r.name.target);
    if (!host::close(r.fresh_file))
        return fail(r, {"Cannot write a new record file beside ", r.name.record});
    if (!still_as_shown(r, record))
        return false;
    record = host::file();
    if (host::stopped())
        return stopped(r);
    const host::replaced put = whole ? host::replace(r.name.fresh, r.name.target, r.name.aside) : host::replaced::unchanged;
    if (put == host::replaced::aside)
        return not_in_place(r);
    if (put == host::replaced::unchanged_bare)
        return fail(r, {"Cannot put the new record in place of ", r.name.record,
                    ", nor give it back its attributes (read-only, hidden, system)"});
    if (put == host::replaced::old_left)
        return written_but(r, "its old bytes are left in ", r.name.aside);
    if (put == host::replaced::bare)
        return written_but(r, "its attributes (read-only, hidden, system) could not be given to it", "");
    if (put != host::replaced::done)
        return write_in_place(r);
    r.fresh_made = false;
    return true;
}

// True when a new file can be made beside the record, as its new record
// will be: a folder that may not be written, or a disk that is
// write-protected, is found out before anything is edited.
bool can_write_beside(const record_edit& r) noexcept
{
    if (!host::open_write(r.name.fresh, host::create | host::exclusive, 0600).is_open())
        return false;
    host::remove(r.name.fresh);
    return true;
}

// The letters of the records' code page in the editor's character set;
// false, with a message, when the host cannot convert them.
bool load_letters(rules& how) noexcept
{
    if (!how.letters.load(how.page)) {
        message number;
        number.number(how.page, 10, 1);
        say_line({"Code page ", number.text,
                  " cannot be converted on this system; --code-page=none edits the record's bytes as they are"});
        return false;
    }
    if (std::strcmp(how.charset, "UTF-8") != 0 && !how.letters.in_charset(how.charset)) {
        say_line({"The editor's character set ", how.charset,
                  " cannot be converted on this system; a UTF-8 locale, or --code-page=none, edits the record"});
        return false;
    }
    return true;
}

// What a record holds as it is read, a block at a time, into its copy
// (when copy is open): its digest and what it holds beyond its text; or
// that it could not be read, or the copy written.
enum class taking_in { taken, unread, unwritten };
taking_in take_in(const host::file& record, const host::file& copy, bool& cannot_keep, record_held& held,
                  std::uint64_t& digested) noexcept
{
    bool failed = false;
    unsigned char own[own_block];
    const blocks room = room_for_blocks(own, nullptr);
    unsigned char* const block = room.one;
    digest d;
    for (long got; (got = host::read(record, block, room.size)) != 0;) {
        if (got < 0)
            return taking_in::unread;
        const auto n = static_cast<std::size_t>(got);
        for (unsigned char b : {textstream::LF, textstream::CR, textstream::EOF_MARK})
            cannot_keep |= std::memchr(block, b, n) != nullptr;
        held.bytes = true;
        held.record_mark |= std::memchr(block, convert::RECORD_MARK, n) != nullptr;
        d.feed(block, n);
        failed = failed || (copy.is_open() && host::write(copy, block, n) != got);
    }
    digested = d.value();
    return failed ? taking_in::unwritten : taking_in::taken;
}

// The text of the record in the file record, made by fmsplit's rules,
// with a line end after the last field too, into name: what it holds, and
// its digest.  Files are closed before any failure is reported: an open
// file cannot be removed on every host.
bool make_text(record_edit& r, const char* record, const char* name) noexcept
{
    textstream::ifstream from;
    from.open(record);
    textstream::ofstream text;
    text.open(name, ios::out | ios::noreplace);
    taken how;
    if (from && text) {
        if (r.how->converts() && host::text_mark())
            text << "\xef\xbb\xbf";
        if (r.how->converts())
            how = r.how->letters.show(from, text);
        else
            convert::copy<FIELD_MARK, LF>(from, text);
        text.put(static_cast<char>(LF));
    }
    const bool copy_unread = !from.is_open() || from.bad();
    bool write_failed = !text;
    from.close();
    text.close();
    if (copy_unread)
        return fail(r, {"Cannot read the copy of record file ", r.name.record, " in the folder of its text"});
    if (how.how != taken::kind::whole)
        return fail(r, {"Record file ", r.name.record, not_shown(how, r.how->page, r.how->charset)});
    if (write_failed || !text)
        return fail(r, {"Cannot write text file ", name});
    if (scan_text(name, r.shown, &r.text_digest))
        return true;
    if (host::stopped())
        return stopped(r);
    return fail(r, {"Cannot read text file ", name});
}

// How the text was made, beside it, so that a later run goes on with it
// as this one would, and with that record only: the code page as the user
// names it, the editor's character set ("-" for the record's bytes), and
// whether a marker line refuses the text; then on a line the record's
// file identity ("-" where the host has none), and last, to the end, the
// record's name in full (which may hold any byte but NUL).
bool write_settings(const record_edit& r) noexcept
{
    message m;
    if (r.how->page == 0)
        m << "none";
    else
        m.number(r.how->page, 10, 1);
    m << " " << (r.how->converts() ? r.how->charset : "-") << (r.markers_refused ? " conflict" : "") << "\n";
    m << (r.name.mark != nullptr ? r.name.mark : "-") << "\n";
    const char* full = r.name.full != nullptr ? r.name.full : "";
    const std::size_t n = std::strlen(full);
    host::file f = host::open_write(r.name.settings, host::create | host::exclusive, 0600);
    const bool written = f.is_open() && host::write(f, m.text, m.n) == static_cast<long>(m.n) &&
                         host::write(f, full, n) == static_cast<long>(n) && host::write(f, "\n", 1) == 1;
    return host::close(f) && written;
}

// An exact copy of the record, what is shown, and the record's text made
// from it, in the private folder, with how it was made.
bool show(record_edit& r, const host::file& record) noexcept
{
    host::file copy = host::open_write(r.name.shown, host::create | host::exclusive, 0600);
    if (!copy.is_open())
        return fail(r, {"Cannot write a copy of record file ", r.name.record, " in the folder ", r.name.folder,
                        " of its text"});
    bool cannot_keep = false;
    const taking_in how = take_in(record, copy, cannot_keep, r.held, r.shown_digest);
    const bool written = host::close(copy) && how == taking_in::taken;
    if (how == taking_in::unread)
        return fail(r, {"Cannot read record file ", r.name.record});
    if (!written)
        return fail(r, {"Cannot write a copy of record file ", r.name.record, " in the folder ", r.name.folder,
                        " of its text"});
    if (cannot_keep)
        return fail(r, {"Record file ", r.name.record, " holds a CR, an LF or a Ctrl-Z, which its text cannot keep"});
    if (!write_settings(r))
        return fail(r, {"Cannot write the settings of the text of record file ", r.name.record, " in the folder ",
                        r.name.folder});
    return make_text(r, r.name.shown, r.name.text);
}

// The edit is held against every other run that would take it up, this
// run's own or one kept; a host that runs one program at a time holds
// nothing.
bool take_up(record_edit& r, const char* text) noexcept
{
    host::taking how = host::taking::failed;
    unsigned long holder = 0;
    r.taken = host::hold_edit(r.folder, r.name.holder, how, holder);
    if (how == host::taking::held || how == host::taking::not_offered)
        return true;
    if (how == host::taking::failed)
        return fail(r, {"Cannot hold the edit in ", r.name.folder, " against other runs of fmedit"});
    message number;
    if (holder != 0)
        number.number(holder, 10, 1);
    return fail(r, {"The edit kept in ", text, " is taken up by another run of fmedit", holder != 0 ? ", process " : "",
                    number.text, "; nothing is changed"});
}

// A new edit: a private folder for the text, the record's names in it, and
// the record shown there, once a new record is known to be writable
// beside the record.
bool begin(record_edit& r, const host::file& record) noexcept
{
    const char* folder = host::make_private_folder("fmedit", r.folder);
    if (folder == nullptr)
        return fail(r, {"Cannot make a folder in ", host::temporary_folder(), " for the text of record file ", r.name.record});
    if (!make_names(r.name, r.name.record, folder, record))
        return fail(r, {"Not enough memory to edit record file ", r.name.record});
    if (!take_up(r, r.name.text))
        return false;
    if (!can_write_beside(r))
        return fail(r, {"Cannot write a new record file beside ", r.name.record});
    return show(r, record);
}

// The record an edit was kept for, as write_settings() wrote it: its
// name in full, nullptr for an edit kept before names were kept, and its
// identity where the host told it.
struct kept_for {
    const char* full = nullptr;
    const char* mark = nullptr;
};

// The settings of an earlier run, as write_settings() wrote them, and the
// record they are for: false when there are none, or they cannot be read.
// They are held until the process ends.
bool read_settings(record_edit& r, kept_for& kept) noexcept
{
    host::file f = host::open_read(r.name.settings);
    std::size_t room = 128, n = 0;
    auto* text = static_cast<char*>(std::malloc(room));
    for (long got = 1; f.is_open() && text != nullptr && got > 0;) {
        if (n + 1 == room) {
            room = room * 2 <= (std::size_t{1} << 17) ? room * 2 : 0;
            auto* more = room != 0 ? static_cast<char*>(std::malloc(room)) : nullptr;
            if (more != nullptr)
                std::memcpy(more, text, n);
            std::free(text);
            text = more;
            if (text == nullptr)
                break;
        }
        got = host::read(f, text + n, room - 1 - n);
        n += got > 0 ? static_cast<std::size_t>(got) : 0;
        if (got < 0)
            n = 0;
    }
    r.how->settings = text;
    if (text == nullptr || n == 0 || text[n - 1] != '\n' || std::memchr(text, '\0', n) != nullptr)
        return false;
    text[n - 1] = '\0';
    char* line = std::strchr(text, '\n');
    if (line != nullptr)
        *line++ = '\0';
    char* set = std::strchr(text, ' ');
    if (set == nullptr)
        return false;
    *set++ = '\0';
    char* rest = std::strchr(set, ' ');
    if (rest != nullptr)
        *rest++ = '\0';
    rules& how = *r.how;
    r.markers_refused = rest != nullptr && std::strcmp(rest, "conflict") == 0;
    unsigned page = 0;
    if (!code_page_named(text, page))
        return false;
    how.page = page;
    how.charset = std::strcmp(set, "-") == 0 ? nullptr : set;
    how.converting = how.page != 0 && how.charset != nullptr;
    if (line == nullptr)
        return true;
    char* full = std::strchr(line, '\n');
    if (full == nullptr)
        return false;
    *full++ = '\0';
    kept.full = full;
    kept.mark = std::strcmp(line, "-") != 0 ? line : nullptr;
    return true;
}

// True when the record the run is on is the one the edit was kept for: by
// its name in full, as the first run found it, or by the file itself,
// under another name (a hard link) or put in its place by rename.
bool kept_for_this(const record_edit& r, const kept_for& kept) noexcept
{
    if (kept.full != nullptr && r.name.full != nullptr && *kept.full != '\0' && std::strcmp(kept.full, r.name.full) == 0)
        return true;
    return kept.mark != nullptr && r.name.mark != nullptr && std::strcmp(kept.mark, r.name.mark) == 0;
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

// A code page as the user names it: its number, or none for the record's
// bytes, in room.
const char* page_name(unsigned page, char (&room)[6]) noexcept
{
    if (page == 0)
        return "none";
    std::size_t k = sizeof room - 1;
    room[k] = '\0';
    do
        room[--k] = static_cast<char>('0' + page % 10);
    while ((page /= 10) != 0 && k > 0);
    return room + k;
}

// An edit kept by an earlier run, taken up again: its folder becomes this
// run's, the copy of what was shown there is the record as it was shown,
// and the text is made from it once more, beside the kept one, to know
// what it held.  Nothing in the folder is changed if the run cannot go on.
bool resume(record_edit& r, const char* text, const host::file& record) noexcept
{
    r.resumed = true;
    const unsigned asked = r.how->page;
    const char* named = folder_of(text);
    r.name.folder = named;
    const char* folder =
        named != nullptr && *named != '\0' ? host::take_private_folder(named, "fmedit", r.folder) : nullptr;
    kept_for kept;
    if (folder == nullptr || !make_names(r.name, r.name.record, folder, record) || !host::open_text(text).is_open() ||
        !read_settings(r, kept) ||
        (kept.full == nullptr && !same_letters(host::base_name(r.name.text), host::base_name(text))))
        return fail(r, {"Text file ", text, " is no edit of record file ", r.name.record, " that fmedit kept"});
    if (kept.full != nullptr && !kept_for_this(r, kept))
        return fail(r, {"Text file ", text, " is the edit of record file ", *kept.full != '\0' ? kept.full : "(unnamed)",
                        ", not of record file ", r.name.record});
    if (!take_up(r, text))
        return false;
    // The text is named as the user named it, but for the folder's lead:
    // the record may be named otherwise than the one it was kept for
    // (through a link to it), and the text keeps its own name.
    const char* base = host::base_name(text);
    const auto lead = static_cast<std::size_t>(host::base_name(r.name.text) - r.name.text);
    auto* as_named = static_cast<char*>(std::malloc(lead + std::strlen(base) + 1));
    if (as_named == nullptr)
        return fail(r, {"Not enough memory to edit record file ", r.name.record});
    std::memcpy(as_named, r.name.text, lead);
    std::strcpy(as_named + lead, base);
    std::free(const_cast<char*>(r.name.text));
    r.name.text = as_named;
    // A code page named for this run that is not the kept edit's would
    // read its letters as other bytes: the edit goes on in its own, and
    // the user is told.
    if (r.how->page_named && asked != r.how->page) {
        char own[6], other[6];
        say_line({"The edit kept in ", text, " is in code page ", page_name(r.how->page, own),
                  ", and goes on in it, not in code page ", page_name(asked, other)});
    }
    if (r.how->converts() && !load_letters(*r.how))
        return ended(r);
    host::file copy = host::open_read(r.name.shown);
    bool cannot_keep = false;
    if (!copy.is_open() || take_in(copy, host::file(), cannot_keep, r.held, r.shown_digest) != taking_in::taken ||
        cannot_keep)
        return fail(r, {"Cannot read the copy of record file ", r.name.record, " in the folder of its text"});
    if (!can_write_beside(r))
        return fail(r, {"Cannot write a new record file beside ", r.name.record});
    const char* again = r.name.again;
    host::remove(again);
    const bool made = make_text(r, r.name.shown, again);
    host::remove(again);
    return made;
}

// Puts the file from in the place of the file to, both in the text's
// folder; false, with the edit kept, when it cannot.
bool moved(record_edit& r, const char* from, const char* to) noexcept
{
    return host::replace(from, to, r.name.spare) == host::replaced::done ||
           fail(r, {"Cannot write in the folder ", r.name.folder, " of the edited text"});
}

// Another program wrote the record while it was edited: the edit and that
// change are merged field by field, against what was shown, once the user
// has seen where the other program changed it.  The merge takes the
// record's place as the edit, the text and the copy of what was shown;
// where both changed a field differently, its two sides stand in the text
// between marker fields, and the user edits it again, markers refused.
// In that order, so that a run stopped on the way leaves an edit that a
// later run merges the same.  Without a terminal nothing is merged.  True
// when the merged record is joined, to be put in place.
bool merge_in(record_edit& r) noexcept
{
    if (!host::can_ask())
        return changed_meanwhile(r);
    for (const char* name : {r.name.theirs, r.name.merged, r.name.again})
        host::remove(name);
    host::file record = host::open_record_itself(r.name.target);
    if (!reached_as_shown(r, record))
        return replaced_meanwhile(r);
    host::file copy = host::open_write(r.name.theirs, host::create | host::exclusive, 0600);
    bool cannot_keep = false;
    record_held held = r.held;
    std::uint64_t digested = 0;
    const bool taken = record.is_open() && copy.is_open() && host::is_disk_file(record) &&
                       take_in(record, copy, cannot_keep, held, digested) == taking_in::taken && host::close(copy);
    record = host::file();
    copy = host::file();
    host::file shown = host::open_read(r.name.shown), ours = host::open_read(r.name.joined),
               theirs = host::open_read(r.name.theirs);
    host::file out = host::open_write(r.name.merged, host::create | host::exclusive, 0600);
    merged m;
    if (taken && !cannot_keep && shown.is_open() && ours.is_open() && theirs.is_open() && out.is_open())
        m = merge_fields(shown, ours, theirs, out);
    const bool written = host::close(out);
    shown = host::file();
    ours = host::file();
    theirs = host::file();
    if (m.how == merged::kind::failed || !written || !make_text(r, r.name.merged, r.name.again))
        return r.end == ends::shown && changed_meanwhile(r);
    const bool conflict = m.how == merged::kind::conflict;
    say_line({"Record file ", r.name.record, " was changed by another program while it was edited, in ", m.theirs.text,
              conflict ? "; the edit changed " : ", and the two changes merge", conflict ? m.clash.text : "",
              conflict ? " too: the text holds both, between conflict markers" : ""});
    const the_record it(r);
    const bool yes = conflict || asked({"Write ", it.what, it.name, " with both changes (y/n)? "});
    if (host::stopped())
        return stopped(r);
    if (!yes)
        return changed_meanwhile(r);
    r.resumed = true;
    r.markers_refused = r.markers_refused || conflict;
    r.held = held;
    host::remove(r.name.settings);
    if (!write_settings(r))
        return fail(r, {"Cannot write in the folder ", r.name.folder, " of the edited text"});
    if (!moved(r, r.name.again, r.name.text) || !moved(r, r.name.theirs, r.name.shown))
        return false;
    r.shown_digest = digested;
    if (!conflict)
        return moved(r, r.name.merged, r.name.joined);
    host::remove(r.name.joined);
    host::remove(r.name.merged);
    textstream::cout.flush();
    return edit_text(r, r.how->editor, host::run_command(r.how->editor, &r.name.text, 1));
}

// The joined edit compared with what was shown, and put in the record's
// place unless it is the same, or merged with what another program wrote
// meanwhile, and then put in place.
void finish(record_edit& r) noexcept
{
    bool same = false;
    for (;;) {
        if (!unchanged(r, same))
            return;
        if (!same && host::stopped()) {
            stopped(r);
            return;
        }
        if (same || put_in_place(r))
            break;
        if (!r.met_writer)
            return;
        r.met_writer = false;
        if (!merge_in(r))
            return;
    }
    r.taken = host::file();
    host::remove_folder(r.folder, r.name.folder);
    r.end = same ? ends::unchanged : ends::written;
}

// A record that may not be written, with why and the way on where the
// host can tell.
bool unwritable(record_edit& r) noexcept
{
    const char* after = nullptr;
    const char* why = host::why_unwritable(r.name.record, after);
    if (why == nullptr)
        return fail(r, {"Cannot open record file ", r.name.record, " for output"});
    const char* named = after != nullptr ? host::shell_word(r.name.record) : "";
    fail(r, {"Record file ", r.name.record, why, named, after != nullptr ? after : ""});
    if (after != nullptr && named != r.name.record)
        std::free(const_cast<char*>(named));
    return false;
}

// A record that could not be written back is refused before any work is
// done on it; a FIFO or a device is opened without waiting for it, and
// refused; so is a record named before (under any name, or through a
// link), which is edited once.  The record is shown, as a new edit or as
// the one that text kept.
bool open_edit(record_edit* edits, std::size_t i, const char* text) noexcept
{
    record_edit& r = edits[i];
    host::file record = host::open_record(r.name.record);
    if (host::is_folder(r.name.record))
        return fail(r, {"Record file ", r.name.record, " is a folder"});
    if (!record.is_open())
        return fail(r, {"Cannot open record file ", r.name.record, " for input"});
    if (!host::is_disk_file(record))
        return fail(r, {"Cannot open record file ", r.name.record, " for output"});
    if (!host::may_write(r.name.record))
        return unwritable(r);
    for (std::size_t j = 0; j < i; ++j) {
        if (host::same_file(record, edits[j].name.record))
            return fail(r, {"Record file ", r.name.record, " is record file ", edits[j].name.record,
                        " named again; it is edited once"});
    }
    if (host::stopped())
        return stopped(r);
    r.linked = host::is_link(r.name.record);
    if (!(text != nullptr ? resume(r, text, record) : begin(r, record)))
        return false;
    r.end = ends::shown;
    return !host::stopped() || stopped(r);
}

// The line of the run's last report on a record, on standard output with
// the run's other news.
void report(const record_edit& r) noexcept
{
    textstream::cout << "Record file " << r.name.record
                     << (r.end == ends::written       ? " is written"
                         : r.end == ends::unchanged   ? " is unchanged"
                         : r.end == ends::kept        ? " is unchanged, its edited text is kept in "
                         : r.end == ends::at_risk     ? " is not whole in its place, as said above"
                         : r.end == ends::written_but ? " is written, with a step left undone, as said above"
                                                      : " is not edited")
                     << (r.end == ends::kept ? r.name.text : "") << "\n";
}

} // namespace

// The records are shown, and their texts edited, in the order they are
// named.  Where the host's editors take several texts, every text goes to
// one run of the editor; elsewhere each record is shown and edited in
// turn, and its names are given back once it is done with.  Each text is
// reviewed, and its record put in place, on its own.  A stop ends the
// run: each record begun says what it left, and no other is begun.
int run(int argc, char** argv, const convert::program& p) noexcept
{
    host::utf8_arguments(argc, argv);
    const command_line line = read_command_line(argc, argv, p);
    static rules how;
    how.page = line.page;
    how.page_named = line.page_named;
    how.several = line.count > 1;
    how.charset = host::editor_charset();
    how.converting = how.page != 0 && how.charset != nullptr;
    if (line.resume == nullptr && how.converts() && !load_letters(how))
        textstream::exit(255);
    if (line.show) {
        int status = 0;
        for (std::size_t i = 0; i < line.count; ++i)
            status |= show_text(line.records[i], how.converts() ? &how.letters : nullptr, how.charset);
        return status;
    }
    host::catch_stops();

    const std::size_t n = line.count;
    const bool together = host::editors_take_several();
    // Held until the process ends, as the names are.
    static record_edit* edits;
    static const char** texts;
    edits = static_cast<record_edit*>(std::malloc(n * sizeof(record_edit)));
    texts = together ? static_cast<const char**>(std::malloc(n * sizeof(const char*))) : nullptr;
    if (edits == nullptr || (together && texts == nullptr)) {
        say_line({"Not enough memory to edit the records named"});
        textstream::exit(255);
    }
    for (std::size_t i = 0; i < n; ++i) {
        new (edits + i) record_edit;
        edits[i].how = &how;
        edits[i].name.record = line.records[i];
        edits[i].markers_refused = line.conflict;
    }
    const char* editor = chosen_editor();
    how.editor = editor;
    // As git takes it, ":" is an editor that changes nothing.
    const bool none = std::strcmp(editor, ":") == 0;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < n && !host::stopped(); ++i) {
        record_edit& r = edits[i];
        if (!open_edit(edits, i, line.resume))
            continue;
        if (together) {
            texts[shown++] = r.name.text;
            continue;
        }
        textstream::cout.flush();
        if (edit_text(r, editor, none ? 0 : host::run_command(editor, &r.name.text, 1)))
            finish(r);
        forget_names(r.name, r.end != ends::kept);
    }
    if (shown > 0) {
        textstream::cout.flush();
        const bool stopped_first = host::stopped();
        const int status = none || stopped_first ? 0 : host::run_command(editor, texts, shown);
        for (std::size_t i = 0; i < n; ++i) {
            record_edit& r = edits[i];
            if (r.end == ends::shown && stopped_first)
                stopped(r);
            else if (r.end == ends::shown && edit_text(r, editor, status))
                finish(r);
        }
    }

    int status = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (edits[i].end != ends::written && edits[i].end != ends::unchanged)
            status = 255;
        if (n > 1)
            report(edits[i]);
    }
    if (n == 1 && edits[0].end == ends::written)
        textstream::cout << p.completed << "\n";
    if (n == 1 && edits[0].end == ends::unchanged)
        textstream::cout << "Record file " << edits[0].name.record << " is unchanged\n";
    return status;
}

} // namespace edit
