// One record's edit as the run carries it out: the rules the run shares,
// the edit's names and progress, and the steps that the files of the
// run's jobs offer one another.
#pragma once

#include "edit/letters.hpp"
#include "edit/names.hpp"
#include "edit/review.hpp"
#include "edit/scan.hpp"
#include "host/code_page.hpp"
#include "host/files.hpp"
#include "host/processes.hpp"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace edit {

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

// How a record's edit ended, as the run's last lines tell it; pending
// while it goes on.
enum class ends : unsigned char { pending, written, unchanged, kept, at_risk, written_but, not_edited };

// How far a record's edit has come, in order.  What an ending leaves on
// the disk, and what its message adds, follow from it alone: before the
// editor has run there is no edit to keep, and the text's folder goes (but
// for an edit taken up again, which stays as it was kept); once it has
// run, the text stays where the editor left it, with the copy of what was
// shown beside it, and the message names it with the command that
// finishes it; a new record begun beside the record goes, unless its bytes
// are the only whole new ones (the record may be damaged, or not in its
// place); once the new record is in place, the folder goes.
enum class stage : unsigned char {
    opened,      // the record is open, and nothing is made yet
    shown,       // its text is shown in the private folder, and holds no edit
    edited,      // the text may hold an edit, which is kept
    fresh_begun, // and a new record is begun beside the record
    fresh_whole, // and the new record beside it holds the only whole new bytes
    in_place,    // the new record is in the record's place
};

// What a step of the last one came to: go on, the edit ended (its message
// said), or another program was found to have written the record.
enum class step { go_on, ended, writer_met };

// One record's edit: its names, what it held, and how far it has come.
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
    bool folder_lost = false;       // whether the text's folder was moved: nothing is done there
    bool fresh_left = false;        // whether a new record made beside the record could not be removed
    bool folder_left = false;       // whether the text's folder, its edit done with, could not be removed
    stage progress = stage::opened;
    ends end = ends::pending;

    // Whether the text may hold an edit to keep, and the record is not yet
    // written.
    bool holds_edit() const noexcept { return progress >= stage::edited && progress != stage::in_place; }
};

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

// What take_in() made of a record: taken, or not read, or its copy not
// written.
enum class taking_in { taken, unread, unwritten };

// Endings (edit/ending.cpp).

// Every failure of a record ends here, once its message is written: an
// open file is closed first (it cannot be removed on every host), and what
// stays is what the record's progress says.  False, for the caller to
// return.
bool ended(record_edit& r) noexcept;

// Removes the new record that the edit made beside the record; one that
// stays is named as the edit ends.
void remove_fresh(record_edit& r) noexcept;

// Removes the text's folder, done with, with everything in it; one that
// stays is named as the edit ends.
void remove_text_folder(record_edit& r) noexcept;

// Names what the edit made and could not remove, a new record beside the
// record or the text's folder, once the edit has ended.
void say_left_over(const record_edit& r) noexcept;

// A failure's message: what failed, in the parts given, what the host said
// of the disk meanwhile, if anything, and, once there is an edit to keep,
// where it is and the command that goes on with it.
bool fail(record_edit& r, std::initializer_list<const char*> parts) noexcept;

// A stop noted ends the edit: the message names the stop, and whether the
// record was left as it was.
bool end_by_stop(record_edit& r) noexcept;

// Nothing is edited after all: the text is as it was shown.
bool nothing_edited(record_edit& r, const char* why, const char* editor, const char* after) noexcept;

// Another program wrote the record after its text was made: writing the
// edit would undo that change, so nothing is written.
bool changed_meanwhile(record_edit& r) noexcept;

// The record's name no longer leads to the record the way it did when it
// was shown: nothing there is merged into or written, and the edit is
// kept for the user to finish once the record is in its place again.
bool replaced_meanwhile(record_edit& r) noexcept;

// The writing into the record itself failed part way: the record may be
// damaged, and its new bytes and its old ones are both kept.
bool damaged(record_edit& r) noexcept;

// The old record went aside and could not be given its name back, nor
// could the new one take it: both are kept, and the message says where.
bool not_in_place(record_edit& r) noexcept;

// The new record is in place, but a last step of putting it there failed:
// the record is written, and the message says what is left undone.
bool written_but(record_edit& r, const char* what, const char* where) noexcept;

// The editor, or a program it left running, moved the text's folder or
// put another in its place: what is under its name now is no longer this
// run's, and nothing more is read or written there.
bool folder_moved(record_edit& r) noexcept;

// A text that cannot be read once the editor has run: a stop on the way
// counts as what it is.
bool unreadable(record_edit& r) noexcept;

// The editor and the questions (edit/editing.cpp).

// The editor the user chose: VISUAL, else EDITOR, an empty one counting as
// unset, else the host's own.
const char* chosen_editor() noexcept;

// Asks the user a question on the terminal: true when the answer, one key
// where the host asks so and else the line typed, is y or yes in any case,
// blanks around it left out.  What was typed before the question is
// thrown away, and the line is read a byte at a time, so that nothing
// after it is taken from the input.  The end of the input, or a stop while
// it waits, is a no; the caller looks for the stop.
bool asked(std::initializer_list<const char*> question) noexcept;

// What came of a run of the editor on the record's text, with its exit
// status: on a terminal the user may edit a refused text again, or have a
// text that may not be what was meant written all the same, until the
// text is joined.  An editor that failed, or that could not be started
// (the shell's 126 and 127 say so), leaves nothing when the text is still
// as it was shown: there is no edit to keep.
bool edit_text(record_edit& r, const char* editor, int status) noexcept;

// The last step (edit/last_step.cpp).

// The joined edit compared with what was shown, and put in the record's
// place unless it is the same, or merged with what another program wrote
// meanwhile, and then put in place.
void finish(record_edit& r) noexcept;

// Beginnings (edit/beginning.cpp).

// The letters of the records' code page in the editor's character set;
// false, with a message, when the host cannot convert them.
bool load_letters(rules& how) noexcept;

// What a record holds as it is read, a block at a time, into its copy
// (when copy is open): its digest and what it holds beyond its text; or
// that it could not be read, or the copy written.
taking_in take_in(const host::file& record, const host::file& copy, bool& cannot_keep, record_held& held,
                  std::uint64_t& digested) noexcept;

// The text of the record in the file record, made by fmsplit's rules,
// with a line end after the last field too, into name: what it holds, and
// its digest.  Files are closed before any failure is reported: an open
// file cannot be removed on every host.
bool make_text(record_edit& r, const char* record, const char* name) noexcept;

// How the text was made, beside it, so that a later run goes on with it
// as this one would, and with that record only: the code page as the user
// names it, the editor's character set ("-" for the record's bytes), and
// whether a marker line refuses the text; then on a line the record's
// file identity ("-" where the host has none), and last, to the end, the
// record's name in full (which may hold any byte but NUL).
bool write_settings(const record_edit& r) noexcept;

// A new edit: a private folder for the text, the record's names in it, and
// the record shown there, once a new record is known to be writable
// beside the record.
bool begin(record_edit& r, const host::file& record) noexcept;

// An edit kept by an earlier run, taken up again: its folder becomes this
// run's, the copy of what was shown there is the record as it was shown,
// and the text is made from it once more, beside the kept one, to know
// what it held.  Nothing in the folder is changed if the run cannot go on.
bool resume(record_edit& r, const char* text, const host::file& record) noexcept;

} // namespace edit
