/*
 * Words for the user are chosen or built here as C strings. The first function picks a literal
 * from the flags of two scans; the other two each fill a static message of their own, so neither
 * overwrites the other's text.
 */
#include "edit/review.hpp"

#include "edit/message.hpp"

namespace edit {

const char* refusal(const findings& edited, const findings& shown, bool converted, bool& confirmable) noexcept
{
    // The first match wins, so a text that also lost its high bytes cannot be confirmed past an
    // earlier refusal.
    confirmable = false;
    if (edited.ctrl_z)
        return "The edited text holds a Ctrl-Z";
    if (edited.lone_cr)
        return "The edited text holds a CR that does not end a line";
    if (!converted && edited.bom && !shown.bom)
        return "The edited text starts with a UTF-8 byte order mark";
    if (!converted && edited.replacement && !shown.replacement)
        return "The edited text holds the UTF-8 replacement character";
    // Plain ASCII counts as valid UTF-8 too, hence the test for a high byte.
    if (!converted && edited.high && edited.utf8 && shown.high && !shown.utf8)
        return "The edited text was saved as UTF-8, and the record was not";
    // A record E9 41 edited to 41 asks for confirmation; emptied altogether, it passes with
    // nullptr.
    confirmable = shown.high && !edited.high && !edited.empty;
    return confirmable ? "The edited text holds none of the bytes from 0x80 up that the record held" : nullptr;
}

const char* stopped_join(const taken& t, unsigned page) noexcept
{
    static message why;
    // The static is initialised only once, so the last call's text must be cleared before
    // appending.
    why = message();
    why << "Line ";
    why.number(t.line, 10, 1) << " of the edited text holds ";
    if (t.how == taken::kind::no_byte) {
        // Four bytes at most for a character, and a zero to end the string.
        unsigned char bytes[5] = {};
        utf8_of(t.character, bytes);
        why << "U+";
        why.number(t.character, 16, 4) << " (" << reinterpret_cast<const char*>(bytes) << "), which code page ";
        why.number(page, 10, 1) << " has no byte for";
    } else {
        // Every kind but no_byte lands here, so t must come from a join that stopped.
        why << "the byte 0x";
        why.number(t.byte, 16, 2) << ", which is not UTF-8";
    }
    return why.text;
}

const char* marker_left(std::size_t line) noexcept
{
    static message why;
    why = message();
    why << "Line ";
    why.number(static_cast<unsigned long>(line), 10, 1)
        << " of the edited text is a conflict marker: the conflict is not resolved";
    return why.text;
}

} // namespace edit
