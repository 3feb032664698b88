// The review of an edited text: why it cannot stand for the record, from
// what its scan found and what its join met, and why it may not be what
// the user meant.
#pragma once

#include "edit/letters.hpp"
#include "edit/scan.hpp"

namespace edit {

// What the record held when it was shown, beyond its text's scan.
struct record_held {
    bool bytes = false;        // any at all
    bool record_mark = false;  // the byte 0xFF
};

// What fmjoin would silently make something else of, and the marks of a
// text saved in another encoding than the record's: why the edited text
// cannot stand for the record, or nullptr.  charset is the editor's
// character set of a converted text, nullptr for a text in the record's
// bytes.  A final Ctrl-Z, the end of a text that DOS editors write, is no
// part of the text.  A text in the record's bytes (not converted) may hold
// no field mark inside a line, nor a record mark that the record did not
// hold; a converted text's join finds those, and what in it is not UTF-8
// or has no byte, and it loses its byte order mark.  A text that holds
// NUL bytes the text as shown did not is told, whatever refuses it, that
// it may have been saved as UTF-16.
const char* refusal(const findings& edited, const findings& shown, const char* charset,
                    const record_held& held) noexcept;

// Why a text that can stand for the record may still not be what the user
// meant, with the question that lets the user write it all the same (its
// words after "Write the record", which the caller asks): a
// record that had bytes and would have none (emptied), a text with NUL
// bytes where the text as shown had none (the mark of UTF-16 and UTF-32,
// saved without their byte order mark), or a text that lost every byte
// from 0x80 up that the record had (in a converted text, a byte order
// mark in front is no part of it).  nullptr when none of these.
const char* doubt(const findings& edited, const findings& shown, const char* charset, bool emptied,
                  const record_held& held, const char*& question) noexcept;

// A refusal of a converted text's join (from stopped_join()), told as
// refusal() tells it of a text with NUL bytes the text as shown did not
// hold.  Held until the next call.
const char* join_refusal(const char* why, const findings& edited, const findings& shown, const char* charset) noexcept;

// Why a converted text that stopped its join cannot stand for the record:
// the line, and the character without a byte in code page page, or that
// stands for a mark, or the byte that is not in the editor's character set
// (named charset).  Held until the next call.
const char* stopped_join(const taken& t, unsigned page, const char* charset) noexcept;

// Why a record cannot be shown in the editor's character set (named
// charset), to follow the record's name: the field, and the byte whose
// character the set lacks, with the way on.  Held until the next call.
const char* not_shown(const taken& t, unsigned page, const char* charset) noexcept;

// Why a merge's conflict is not resolved: line is a conflict marker.  Held
// until the next call.
const char* marker_left(std::size_t line) noexcept;

} // namespace edit
