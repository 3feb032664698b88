// The last step of an edit: the joined text compared with what was
// shown, the record held, compared again and put in place, or merged with
// what another program wrote meanwhile.
#include "edit/record_edit.hpp"

#include "convert/copy.hpp"
#include "edit/files.hpp"
#include "edit/merge.hpp"
#include "edit/say.hpp"
#include "host/folders.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "host/terminal.hpp"
#include "textstream/console.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace edit {

namespace {

// A step of the last one that ended the edit, its message said.
step stop_here(bool) noexcept
{
    return step::ended;
}

// Whether the edited text joins into what was shown, in same, once the
// copy of what was shown is known to be still as it was written: the
// editor's command may have run over every file of the text's folder, and
// an edit compared with a rewritten copy could be taken for no edit at
// all.  One pass over both.  Files are closed on return: an open file
// cannot be removed on every host.
bool compare_with_shown(record_edit& r, bool& same) noexcept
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

// Opens the file that name reaches and waits until no other run holds it,
// then holds it until the handle is closed; the handle is of the file that
// the name reaches once it is held, and how says what came of it, as
// host::hold_open() tells it, or no_file.
host::file hold_record(const char* name, host::holding& how) noexcept
{
    for (;;) {
        host::file f = host::open_to_hold(name);
        how = f.is_open() ? host::hold_open(f) : host::holding::no_file;
        if (how == host::holding::held && !host::same_file(f, name))
            continue;
        return how == host::holding::held || how == host::holding::not_offered ? static_cast<host::file&&>(f)
                                                                                : host::file();
    }
}

// True when the file record has open, from its start, still holds what was
// shown: the bytes whose digest was taken as they were copied, in one pass
// over the record alone; a record that cannot be read goes no further, and
// one that another program wrote goes back to the caller, to merge, with
// nothing beside it.
step still_as_shown(record_edit& r, const host::file& record) noexcept
{
    std::uint64_t now = 0;
    if (!digest_of(record, now))
        return stop_here(fail(r, {"Cannot read record file ", r.name.record}));
    if (now == r.shown_digest)
        return step::go_on;
    // The new record begun beside it is no longer the one to write.
    if (r.fresh_file.is_open())
        host::close(r.fresh_file);
    if (r.progress == stage::fresh_begun)
        remove_fresh(r);
    r.progress = stage::edited;
    return step::writer_met;
}

// The new record, complete and on the disk beside the record, is written
// into the record itself: the record keeps everything but its bytes.  The
// disk keeps room for the new bytes first, so that a full disk leaves the
// record as it was; the new bytes go over the old from the start, and the
// record is cut where they end.  Should the writing still fail, the
// complete new record stays beside it and the old one in the text's
// folder, and the message names both.
step write_in_place(record_edit& r) noexcept
{
    host::file record = host::open_update(r.name.target);
    if (!record.is_open())
        return stop_here(fail(r, {"Cannot put the new record in place of ", r.name.record}));
    const step compared = still_as_shown(r, record);
    if (compared != step::go_on)
        return compared;
    if (host::stopped())
        return stop_here(end_by_stop(r));
    r.fresh_file = host::open_read(r.name.fresh);
    if (!r.fresh_file.is_open())
        return stop_here(fail(r, {"Cannot put the new record in place of ", r.name.record}));
    const host::write_over room = host::ready_to_write_over(record, r.fresh_file);
    if (room == host::write_over::no_room)
        return stop_here(fail(r, {"The disk of record file ", r.name.record, " has no room for the new record"}));
    if (room != host::write_over::ready)
        return stop_here(fail(r, {"Cannot put the new record in place of ", r.name.record}));
    bool ok = copy_bytes(r.fresh_file, record, false) == copied::whole && host::cut_here(record) &&
              host::flush_to_disk(record);
    ok = host::close(record) && ok;
    host::close(r.fresh_file);
    if (!ok)
        return stop_here(damaged(r));
    remove_fresh(r);
    r.progress = stage::in_place;
    return step::go_on;
}

// The record is written anew beside itself and on the disk before it
// takes the old one's place, in one step where the new file can be given
// all the old one had but its bytes, and else by writing into the old one.
// Until then the old record is whole, whatever fails or stops the run, and
// it must still hold what was shown when the new one is ready.
step put_in_place(record_edit& r) noexcept
{
    host::file edited = host::open_read(r.name.joined);
    if (!edited.is_open())
        return stop_here(unreadable(r));
    r.fresh_file = host::open_write(r.name.fresh, host::create | host::exclusive, 0600);
    if (!r.fresh_file.is_open())
        return stop_here(fail(r, {"Cannot write a new record file beside ", r.name.record}));
    r.progress = stage::fresh_begun;
    const copied how = copy_bytes(edited, r.fresh_file, true);
    edited = host::file();
    if (how == copied::stopped)
        return stop_here(end_by_stop(r));
    if (how == copied::read_failed)
        return stop_here(unreadable(r));
    if (how != copied::whole || !host::flush_to_disk(r.fresh_file))
        return stop_here(fail(r, {"Cannot write a new record file beside ", r.name.record}));
    if (!reached_as_shown(r, host::open_record_itself(r.name.target)))
        return stop_here(replaced_meanwhile(r));
    // From the last comparison until the new record is in place no other
    // run gets here: one that does waits, and then finds the record
    // changed.
    host::holding holding = host::holding::held;
    const host::file held = hold_record(r.name.target, holding);
    if (host::stopped())
        return stop_here(end_by_stop(r));
    if (holding == host::holding::failed)
        return stop_here(fail(r, {"Cannot hold record file ", r.name.record, " against another run of fmedit, which may be writing it"}));
    // A FIFO, a device or a folder that another program put in the
    // record's place is opened without waiting, or not at all, and is no
    // record; nor is a link put there.
    host::file record = host::open_record_itself(r.name.target);
    if (!reached_as_shown(r, record))
        return stop_here(replaced_meanwhile(r));
    if (!record.is_open())
        return stop_here(fail(r, {"Cannot open record file ", r.name.record, " again to put the new record in its place"}));
    const bool whole = host::ready_to_replace(record, r.fresh_file, r.name.target);
    if (!host::close(r.fresh_file))
        return stop_here(fail(r, {"Cannot write a new record file beside ", r.name.record}));
    const step compared = still_as_shown(r, record);
    if (compared != step::go_on)
        return compared;
    record = host::file();
    if (host::stopped())
        return stop_here(end_by_stop(r));
    const host::replaced put = whole ? host::replace(r.name.fresh, r.name.target, r.name.aside) : host::replaced::unchanged;
    if (put == host::replaced::aside)
        return stop_here(not_in_place(r));
    if (put == host::replaced::unchanged_bare)
        return stop_here(fail(r, {"Cannot put the new record in place of ", r.name.record,
                    ", nor give it back its attributes (read-only, hidden, system)"}));
    if (put == host::replaced::old_left)
        return stop_here(written_but(r, "its old bytes are left in ", r.name.aside));
    if (put == host::replaced::bare)
        return stop_here(written_but(r, "its attributes (read-only, hidden, system) could not be given to it", ""));
    if (put != host::replaced::done)
        return write_in_place(r);
    r.progress = stage::in_place;
    return step::go_on;
}

// Puts the file from in the place of the file to, both in the text's
// folder; false, with the edit kept, when it cannot.
bool move_over(record_edit& r, const char* from, const char* to) noexcept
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
        return r.end == ends::pending && changed_meanwhile(r);
    const bool conflict = m.how == merged::kind::conflict;
    say_line({"Record file ", r.name.record, " was changed by another program while it was edited, in ", m.theirs.text,
              conflict ? "; the edit changed " : ", and the two changes merge", conflict ? m.clash.text : "",
              conflict ? " too: the text holds both, between conflict markers" : ""});
    const the_record it(r);
    const bool yes = conflict || asked({"Write ", it.what, it.name, " with both changes (y/n)? "});
    if (host::stopped())
        return end_by_stop(r);
    if (!yes)
        return changed_meanwhile(r);
    r.resumed = true;
    r.markers_refused = r.markers_refused || conflict;
    r.held = held;
    host::remove(r.name.settings);
    if (!write_settings(r))
        return fail(r, {"Cannot write in the folder ", r.name.folder, " of the edited text"});
    if (!move_over(r, r.name.again, r.name.text) || !move_over(r, r.name.theirs, r.name.shown))
        return false;
    r.shown_digest = digested;
    if (!conflict)
        return move_over(r, r.name.merged, r.name.joined);
    host::remove(r.name.joined);
    host::remove(r.name.merged);
    textstream::cout.flush();
    return edit_text(r, r.how->editor, host::run_command(r.how->editor, &r.name.text, 1));
}

} // namespace

void finish(record_edit& r) noexcept
{
    bool same = false;
    for (;;) {
        if (!compare_with_shown(r, same))
            return;
        if (!same && host::stopped()) {
            end_by_stop(r);
            return;
        }
        if (same)
            break;
        const step put = put_in_place(r);
        if (put == step::go_on)
            break;
        if (put == step::ended || !merge_in(r))
            return;
    }
    r.taken = host::file();
    remove_text_folder(r);
    r.end = same ? ends::unchanged : ends::written;
    say_left_over(r);
}

} // namespace edit
