// The editor's run on a record's text, and the questions asked of what
// it left: the review, the join, and the text edited again on a terminal.
#include "edit/record_edit.hpp"

#include "convert/copy.hpp"
#include "edit/files.hpp"
#include "edit/message.hpp"
#include "edit/say.hpp"
#include "host/environment.hpp"
#include "host/folders.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "host/terminal.hpp"
#include "textstream/console.hpp"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace edit {

using convert::FIELD_MARK;
using convert::LF;
using textstream::cerr;
using textstream::ios;

namespace {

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

} // namespace

const char* chosen_editor() noexcept
{
    if (const char* visual = host::variable("VISUAL"))
        return visual;
    if (const char* editor = host::variable("EDITOR"))
        return editor;
    return host::plain_editor();
}

namespace {

// True when a file still holds the bytes whose digest was taken of it.
bool as_digested(const char* name, std::uint64_t digested) noexcept
{
    std::uint64_t value = 0;
    return digest_of(name, value) && value == digested;
}

} // namespace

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

namespace {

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

} // namespace

bool edit_text(record_edit& r, const char* editor, int status) noexcept
{
    for (;;) {
        r.progress = stage::edited;
        if (host::stopped())
            return end_by_stop(r);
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
            return end_by_stop(r);
        if (!again)
            return refused(r, why);
        textstream::cout.flush();
        status = host::run_command(editor, &r.name.text, 1);
    }
}

} // namespace edit
