// What a record or its edited text holds that decides whether the one can
// stand for the other: the bytes a text cannot keep, the marks a line
// cannot hold, and the traces that an editor which saved in another
// encoding leaves.  Each that stands somewhere is known by the first line
// it is on, counted from 1; 0 where there is none.
#pragma once

#include "edit/utf8.hpp"

#include <cstddef>

namespace edit {

struct findings {
    std::size_t lone_cr = 0;     // a CR with no LF right after it
    std::size_t ctrl_z = 0;      // a Ctrl-Z anywhere but as the very last byte
    std::size_t replacement = 0; // EF BF BD, the UTF-8 replacement character
    std::size_t field_mark = 0;  // the byte 0xFE, which would split its line in two fields
    std::size_t record_mark = 0; // the byte 0xFF, the database's record mark
    std::size_t nul = 0;         // the byte 0x00, of which UTF-16 and UTF-32 put one or more in each character
    unsigned wide_bom = 0;       // 16 or 32 for a UTF-16 or UTF-32 byte order mark in front, either way round
    bool bom = false;            // EF BB BF as the first three bytes
    bool high = false;           // a byte from 0x80 up
    bool high_beyond_bom = false; // one that is no part of a byte order mark in front
    bool utf8 = true;            // the bytes are valid UTF-8 throughout
    bool empty = true;           // no bytes at all
};

// Looks at the bytes of one file, fed in blocks of any size; what it finds
// does not depend on where the blocks begin and end.
class scanner {
public:
    void feed(const unsigned char* p, std::size_t n) noexcept;

    // What the bytes fed so far hold, the file ending after them.
    findings finish() const noexcept;

private:
    findings found_;
    std::size_t count_ = 0;    // bytes fed so far
    std::size_t line_ = 1;     // the line of the next byte
    std::size_t high_ = 0;     // bytes from 0x80 up fed so far, up to 4
    unsigned char last_[2] {}; // the two bytes fed last, the later second
    unsigned char head_[4] {}; // the first four bytes fed
    bool after_cr_ = false;
    bool after_ctrl_z_ = false;
    utf8_decoder utf8_;
};

} // namespace edit
