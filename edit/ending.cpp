// How an edit ends when it fails: what stays on the disk, decided from
// the edit's progress alone, and the message, which names the kept text
// and the command that finishes the edit once there is one.
#include "edit/record_edit.hpp"

#include "convert/copy.hpp"
#include "edit/say.hpp"
#include "host/folders.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "textstream/console.hpp"

#include <initializer_list>

namespace edit {

// The common end of every failure here. It always returns false, so a caller can write return
// fail(...) and pass the failure straight on. The message must be said first, since files it could
// name may go here.
bool ended(record_edit& r) noexcept
{
    if (r.fresh_file.is_open())
        host::close(r.fresh_file);
    r.taken = host::file();
    // Asked once, before anything is removed, so that the folder, the files beside the text and
    // the reported end all follow one answer.
    const bool kept = r.holds_edit();
    // A resumed edit that holds nothing keeps its folder, which an earlier run left; once the
    // record is in place, even a resumed edit's folder goes.
    if (r.name.folder != nullptr && (r.progress == stage::in_place || (!kept && !r.resumed)))
        remove_text_folder(r);
    // What was joined or merged beside the text is made again by any run
    // that goes on with it.
    for (const char* name : {r.name.joined, r.name.theirs, r.name.merged, r.name.again}) {
        // After the folder is lost, these names may lead into another folder, so nothing is
        // removed by name.
        if (kept && name != nullptr && !r.folder_lost)
            host::remove(name);
    }
    // Only a fresh file still being written goes; at fresh_whole it may be the one complete copy
    // of the new bytes.
    if (r.progress == stage::fresh_begun)
        remove_fresh(r);
    r.folder = host::file();
    // Progress is tested before kept: a record in place, or one at risk, is reported as such even
    // if the edit still holds its text.
    r.end = r.progress == stage::in_place      ? ends::written_but
            : r.progress == stage::fresh_whole ? ends::at_risk
            : kept                             ? ends::kept
                                               : ends::not_edited;
    say_left_over(r);
    return false;
}

void remove_fresh(record_edit& r) noexcept
{
    r.fresh_left = !host::remove(r.name.fresh);
}

void remove_text_folder(record_edit& r) noexcept
{
    r.folder_left = !host::remove_folder(r.folder, r.name.folder);
}

// Says what the two removers noted as left, so it must run after them.
void say_left_over(const record_edit& r) noexcept
{
    const char* const left[] = {r.fresh_left ? r.name.fresh : nullptr, r.folder_left ? r.name.folder : nullptr};
    for (const char* name : left) {
        if (name != nullptr)
            say_line({"Cannot remove ", name, ", which fmedit made for record file ", r.name.record});
    }
}

bool fail(record_edit& r, std::initializer_list<const char*> parts) noexcept
{
    // Without a reason from the host, both pieces become empty strings and the message ends with
    // the caller's parts.
    const char* trouble = host::disk_trouble();
    const char* why = trouble != nullptr ? ": " : "";
    if (trouble == nullptr)
        trouble = "";
    // The same question decides in ended() whether the text stays, so progress must not change
    // between the two.
    if (r.holds_edit()) {
        const finishing way(r);
        say_line(parts, {why, trouble, "; record file ", r.name.record, " is unchanged, the edited text is kept in ",
                         r.name.text, "; to finish it: fmedit --resume ", way.text, way.between, way.record});
    } else {
        say_line(parts, {why, trouble});
    }
    return ended(r);
}

bool end_by_stop(record_edit& r) noexcept
{
    // fail() itself adds that the record is unchanged when an edit is held; saying it here too
    // would repeat it.
    if (r.holds_edit())
        return fail(r, {"Stopped by ", host::stop_name()});
    return fail(r, {"Stopped by ", host::stop_name(), "; record file ", r.name.record, " is unchanged"});
}

bool nothing_edited(record_edit& r, const char* why, const char* editor, const char* after) noexcept
{
    if (r.resumed)
        return fail(r, {why, editor, after});
    // Steps back from edited, so that the untouched text is not kept as an edit. With status 127
    // and editor vi, the message begins "Cannot start editor vi; record file".
    r.progress = stage::shown;
    return fail(r, {why, editor, after, "; record file ", r.name.record, " is unchanged"});
}

bool changed_meanwhile(record_edit& r) noexcept
{
    const finishing way(r);
    say_line({"Record file ", r.name.record,
              " was changed by another program while it was edited; the edited text is kept in ", r.name.text,
              "; to finish it: fmedit --resume ", way.text, way.between, way.record});
    return ended(r);
}

bool replaced_meanwhile(record_edit& r) noexcept
{
    return fail(r, {"Record file ", r.name.record, " was replaced while it was edited: its name now leads to "
                    "another file through a link, or to a file of another kind"});
}

bool damaged(record_edit& r) noexcept
{
    say_line({"Cannot write the new record into record file ", r.name.record,
              ", which may be damaged; its complete new bytes are kept in ", r.name.fresh, ", its old bytes in ",
              r.name.shown, ", the edited text in ", r.name.text});
    // Set before ended(), which would otherwise remove a fresh file still marked as begun.
    r.progress = stage::fresh_whole;
    return ended(r);
}

bool not_in_place(record_edit& r) noexcept
{
    say_line({"Record file ", r.name.record, " is not in its place: its old bytes are in ", r.name.aside,
              ", its complete new bytes in ", r.name.fresh, ", the edited text in ", r.name.text});
    r.progress = stage::fresh_whole;
    return ended(r);
}

bool written_but(record_edit& r, const char* what, const char* where) noexcept
{
    say_line({"Record file ", r.name.record, " is written, but ", what, where});
    r.progress = stage::in_place;
    return ended(r);
}

bool folder_moved(record_edit& r) noexcept
{
    say_line({"The folder ", r.name.folder, " of the edited text was moved or replaced while it was edited; "
              "record file ", r.name.record, " is unchanged"});
    r.folder_lost = true;
    return ended(r);
}

bool unreadable(record_edit& r) noexcept
{
    // A scan of the text also gives up when a stop is noted, so the stop is asked about first, or
    // it would be reported as a read failure.
    if (host::stopped())
        return end_by_stop(r);
    return fail(r, {"Cannot read the edited text"});
}

} // namespace edit
