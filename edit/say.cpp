#include "edit/say.hpp"

#include "host/terminal.hpp"
#include "textstream/console.hpp"

#include <cstring>

namespace edit {

namespace {

using textstream::cerr;

// Writes one word of n bytes where the screen has room for it, on the
// next line when the one the cursor is on has not; a word longer than a
// line is written as it is, and the screen folds it.
void put_word(const char* w, std::size_t n, unsigned width, unsigned& column) noexcept
{
    if (n == 0)
        return;
    if (column > 0 && column + 1 + n >= width) {
        cerr << "\n";
        column = 0;
    } else if (column > 0) {
        cerr << " ";
        ++column;
    }
    char piece[64];
    for (std::size_t at = 0; at < n; at += sizeof piece - 1) {
        const std::size_t k = n - at < sizeof piece - 1 ? n - at : sizeof piece - 1;
        std::memcpy(piece, w + at, k);
        piece[k] = '\0';
        cerr << piece;
    }
    column += static_cast<unsigned>(n);
}

} // namespace

// The parts are words and blanks to the screen, whatever part a word
// starts in: a word that runs on into the next part is gathered first.
void say_line(std::initializer_list<const char*> parts) noexcept
{
    const unsigned width = host::screen_width();
    if (width == 0) {
        for (const char* part : parts)
            cerr << part;
        cerr << "\n";
        return;
    }
    unsigned column = 0;
    char word[256];
    std::size_t n = 0;
    for (const char* part : parts) {
        for (const char* p = part; *p != '\0'; ++p) {
            if (*p == ' ') {
                put_word(word, n, width, column);
                n = 0;
            } else if (n < sizeof word) {
                word[n++] = *p;
            } else {
                put_word(word, n, width, column);
                n = 0;
                word[n++] = *p;
            }
        }
    }
    put_word(word, n, width, column);
    cerr << "\n";
}

} // namespace edit
