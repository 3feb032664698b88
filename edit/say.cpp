#include "edit/say.hpp"

#include "host/terminal.hpp"
#include "textstream/console.hpp"

#include <cstddef>

namespace edit {

namespace {

using textstream::cerr;

// A message written a word at a time to a screen of width columns: a word
// goes on the line the cursor is on where that has room for it, else on
// the next; a word longer than the buffer is written in pieces that join,
// and one longer than a line is folded by the screen.
struct line_breaker {
    unsigned width;
    unsigned column = 0;
    char word[130] = {};
    std::size_t n = 0;
    bool joins = false; // the word goes on from the piece written last

    void add(char c) noexcept
    {
        if (c == ' ') {
            end_word();
            joins = false;
            return;
        }
        if (n + 1 == sizeof word) {
            end_word();
            joins = true;
        }
        word[n++] = c;
    }

    void end_word() noexcept
    {
        if (n == 0)
            return;
        word[n] = '\0';
        if (!joins && column > 0 && column + 1 + n >= width) {
            cerr << "\n";
            column = 0;
        } else if (!joins && column > 0) {
            cerr << " ";
            ++column;
        }
        cerr << word;
        column += static_cast<unsigned>(n);
        n = 0;
    }
};

} // namespace

// The parts are words and blanks to the screen, whatever part a word
// starts in: a word that runs on into the next part is gathered first.
void say_line(std::initializer_list<const char*> parts, std::initializer_list<const char*> more) noexcept
{
    const unsigned width = host::screen_width();
    line_breaker line{width};
    for (std::initializer_list<const char*> list : {parts, more}) {
        for (const char* part : list) {
            if (width == 0)
                cerr << part;
            for (const char* p = part; width != 0 && *p != '\0'; ++p)
                line.add(*p);
        }
    }
    line.end_word();
    cerr << "\n";
}

} // namespace edit
