// The conflict markers that git's merge of texts writes, found in an
// edited text: a text that still holds one is not yet resolved.
#pragma once

#include <cstddef>

namespace edit {

// Looks at the lines of a text, fed in blocks of any size, for the first
// that is a marker: seven <, |, = or > as the whole line or, but for =,
// followed by a blank and a label ("<<<<<<< ours", "=======").  A byte
// order mark in front is no part of the first line, and a Ctrl-Z ends a
// line as a line end does, so that a marker is found wherever an editor
// leaves it.
class marker_finder {
public:
    void feed(const unsigned char* p, std::size_t n) noexcept;

    // The number of the first marker line, counted from 1, of the bytes
    // fed so far, the text ending after them; 0 for none.
    std::size_t finish() noexcept;

private:
    void end_line() noexcept;

    unsigned char head_[8] {}; // the first bytes of the line, a CR at the end left out
    std::size_t head_n_ = 0;   // how many of them, up to 8
    std::size_t length_ = 0;   // the bytes of the line so far, CR included
    bool after_cr_ = false;
    std::size_t fed_ = 0;      // bytes fed so far, up to 3
    std::size_t line_ = 1;
    std::size_t found_ = 0;
};

} // namespace edit
