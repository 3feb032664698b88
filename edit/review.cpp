/*
 * Puts into words why an edited text cannot stand for the record, or may not be what was meant,
 * from what scanner::finish() found and where a join stopped. A sentence that needs a line, a byte
 * or a name is built in one buffer shared by the whole file; the rest are string literals. A
 * caller therefore has to use a returned text before it asks for another, and nullptr means
 * nothing was found against the edit.
 */
#include "edit/review.hpp"

#include "edit/message.hpp"

#include <cstring>

namespace edit {

namespace {

// Its address also serves as a sign: told() compares a refusal with why.text to learn whether the
// words already stand here.
message why;

// "Line N of the edited text holds ", to go on with what it holds.
message& line_holds(std::size_t line) noexcept
{
    // Emptied first, so a second call while a message is being built wipes what the first one
    // wrote.
    why = message();
    why << "Line ";
    return why.number(static_cast<unsigned long>(line), 10, 1) << " of the edited text holds ";
}

} // namespace

namespace {

// How a text is saved to be the record's: as the editor's character set,
// or in the record's own bytes.
message& save_as(message& m, const char* charset) noexcept
{
    return charset != nullptr ? m << "save the text as " << charset : m << "save the text in the record's own bytes";
}

// The refusal why, and, for a text with NUL bytes that the text as shown
// did not hold, what they tell of it.
const char* told(const char* refused, const findings& edited, const findings& shown, const char* charset) noexcept
{
    // A refusal for a wide byte order mark goes back as it is, since it already names UTF-16 or
    // UTF-32 and how to save.
    if (refused == nullptr || edited.nul == 0 || shown.nul != 0 ||
        (edited.wide_bom != 0 && edited.wide_bom != shown.wide_bom))
        return refused;
    // Said in the refusal's own buffer, after its words.
    if (refused != why.text) {
        // Only a literal is copied in; emptying the buffer when refused points into it would
        // destroy the very words to be kept.
        why = message();
        why << refused;
    }
    why << "; it holds NUL bytes too, as a text saved as UTF-16 does: ";
    return save_as(why, charset).text;
}

const char* refused_as(const findings& edited, const findings& shown, const char* charset,
                       const record_held& held) noexcept
{
    // Tested first, because the bytes FF FE of such a mark would otherwise be reported further
    // down as a record mark or field mark.
    if (edited.wide_bom != 0 && edited.wide_bom != shown.wide_bom) {
        why = message();
        why << "The edited text starts with a " << (edited.wide_bom == 16 ? "UTF-16" : "UTF-32")
            << " byte order mark: ";
        return save_as(why, charset).text;
    }
    // This and the lone CR refuse the text even if the text as shown held them too.
    if (edited.ctrl_z != 0)
        return (line_holds(edited.ctrl_z) << "a Ctrl-Z").text;
    if (edited.lone_cr != 0)
        return (line_holds(edited.lone_cr) << "a CR that does not end a line").text;
    if (charset != nullptr)
        return nullptr;
    if (edited.bom && !shown.bom)
        return "The edited text starts with a UTF-8 byte order mark";
    if (edited.replacement != 0 && shown.replacement == 0)
        return (line_holds(edited.replacement) << "the UTF-8 replacement character").text;
    // Plain ASCII is valid UTF-8 as well, so both texts need high bytes: a record with a lone E9
    // that comes back as C3 A9 is refused.
    if (edited.high && edited.utf8 && shown.high && !shown.utf8)
        return "The edited text was saved as UTF-8, and the record was not";
    if (edited.field_mark != 0)
        return (line_holds(edited.field_mark) << "the byte 0xFE, a field mark, inside a line").text;
    if (edited.record_mark != 0 && !held.record_mark)
        return (line_holds(edited.record_mark) << "the byte 0xFF, a record mark, which the record did not hold").text;
    return nullptr;
}

} // namespace

const char* refusal(const findings& edited, const findings& shown, const char* charset,
                    const record_held& held) noexcept
{
    return told(refused_as(edited, shown, charset, held), edited, shown, charset);
}

const char* join_refusal(const char* why, const findings& edited, const findings& shown, const char* charset) noexcept
{
    return told(why, edited, shown, charset);
}

const char* doubt(const findings& edited, const findings& shown, const char* charset, bool emptied,
                  const record_held& held, const char*& question) noexcept
{
    question = nullptr;
    // A record that was empty already may stay so without a question.
    if (emptied && held.bytes) {
        question = " with no bytes at all (y/n)? ";
        return "The edited text leaves the record with no bytes at all";
    }
    if (edited.nul != 0 && shown.nul == 0) {
        question = " with the NUL bytes (y/n)? ";
        return (line_holds(edited.nul) << "a NUL byte, and the text as shown held none: "
                                          "it may have been saved as UTF-16")
            .text;
    }
    // A converted text that keeps only EF BB BF has lost its letters, though high is still true.
    if (charset != nullptr ? shown.high_beyond_bom && !edited.high_beyond_bom : shown.high && !edited.high) {
        question = " without them (y/n)? ";
        return "The edited text holds none of the bytes from 0x80 up that the record held";
    }
    return nullptr;
}

const char* stopped_join(const taken& t, unsigned page, const char* charset) noexcept
{
    line_holds(t.line);
    // Leaves early, as there is only a byte to name here and no character.
    if (t.how == taken::kind::not_in_charset) {
        why << "the byte 0x";
        why.number(t.byte, 16, 2) << ", which is not " << charset << ": save the text as " << charset;
        return why.text;
    }
    // In a set of one byte a character the character is shown as that
    // byte, which the user's terminal shows as it.
    unsigned char bytes[5] = {};
    // Five zeroed bytes leave room for the longest UTF-8 character, four bytes, and the NUL that
    // ends it.
    if (std::strcmp(charset, "UTF-8") == 0)
        utf8_of(t.character, bytes);
    else
        bytes[0] = t.byte;
    // What the character is, around the code page's number.
    const char* before = "which code page ";
    // These two wrap the page number: U+2014 with page 437 ends in "which code page 437 has no
    // byte for".
    const char* after = " has no byte for";
    if (t.how == taken::kind::field_mark) {
        before = "the field mark of code page ";
        after = ", inside a line";
    } else if (t.how == taken::kind::record_mark) {
        before = "the record mark of code page ";
        after = ", which the record did not hold";
    }
    why << "U+";
    why.number(t.character, 16, 4) << " (" << reinterpret_cast<const char*>(bytes) << "), " << before;
    why.number(page, 10, 1) << after;
    return why.text;
}

const char* not_shown(const taken& t, unsigned page, const char* charset) noexcept
{
    why = message();
    why << ", field ";
    why.number(t.line, 10, 1) << ", holds the byte 0x";
    why.number(t.byte, 16, 2) << ", U+";
    why.number(t.character, 16, 4) << " in code page ";
    why.number(page, 10, 1) << ", which the editor's character set " << charset
                            << " lacks; a UTF-8 locale, or --code-page=none, edits it";
    return why.text;
}

const char* marker_left(std::size_t line) noexcept
{
    why = message();
    why << "Line ";
    why.number(static_cast<unsigned long>(line), 10, 1)
        << " of the edited text is a conflict marker: the conflict is not resolved";
    return why.text;
}

} // namespace edit
