#include "edit/edit.hpp"
#include "edit/record_edit.hpp"

#include "edit/options.hpp"
#include "edit/say.hpp"
#include "edit/show.hpp"
#include "host/folders.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "textstream/console.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace edit {

namespace {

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
        return end_by_stop(r);
    r.linked = host::is_link(r.name.record);
    if (!(text != nullptr ? resume(r, text, record) : begin(r, record)))
        return false;
    r.progress = stage::shown;
    return !host::stopped() || end_by_stop(r);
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
    host::start_program(argc, argv);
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
    host::keep_made_files_private();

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
            if (r.end == ends::pending && stopped_first)
                end_by_stop(r);
            else if (r.end == ends::pending && edit_text(r, editor, status))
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
