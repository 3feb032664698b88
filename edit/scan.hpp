// What a record or its edited text holds that decides whether the one can
// stand for the other: the bytes a text cannot keep, and the traces that an
// editor which saved in another encoding leaves.
#pragma once

#include "edit/utf8.hpp"

#include <cstddef>

namespace edit {

struct findings {
    bool lone_cr = false;     // a CR with no LF right after it
    bool ctrl_z = false;      // a Ctrl-Z anywhere but as the very last byte
    bool bom = false;         // EF BB BF as the first three bytes
    bool replacement = false; // EF BF BD, the UTF-8 replacement character
    bool high = false;        // a byte from 0x80 up
    bool utf8 = true;         // the bytes are valid UTF-8 throughout
    bool empty = true;        // no bytes at all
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
    std::size_t count_ = 0;   // bytes fed so far
    unsigned char last_[2] {}; // the two bytes fed last, the later second
    bool after_cr_ = false;
    bool after_ctrl_z_ = false;
    utf8_decoder utf8_;
};

} // namespace edit
