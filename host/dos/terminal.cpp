// The questions at the console over DOS, a key each, as DOS asks its own.
#include "host/terminal.hpp"
#include "host/stops.hpp"

#include "doscrt/dos.hpp"

namespace host {

namespace {

using ::dos::address;
using ::dos::registers;

} // namespace

// Standard input and standard error are both the console.
bool can_ask() noexcept
{
    unsigned in = 0, err = 0;
    return ::dos::device_info(0, in) && ::dos::device_info(2, err) && (in & 0x81) == 0x81 && (err & 0x82) == 0x82;
}

// The key is read with what was typed before it thrown away.
void forget_typed_ahead() noexcept {}

// One key, as DOS asks "Abort, Retry, Fail?": what was typed before the
// question is thrown away (0Ch), and the key is read without echo and
// without DOS's own look for Ctrl-C (07h), so that Ctrl-C, 03h, and
// Ctrl-Break, 03h or the BIOS's 00h 00h, end the wait at once as a stop.
// What was typed after the key goes too: nothing of the answer is left for
// the next program.
bool read_answer(char& c) noexcept
{
    registers r;
    r.ax = 0x0c07;
    ::dos::int21(r);
    c = static_cast<char>(r.ax & 0xff);
    if (c == '\0') {
        registers x;
        x.ax = 0x0700;
        ::dos::int21(x);
        if ((x.ax & 0xff) == 0)
            c = '\x03';
    }
    if (c == '\x03')
        dos_break_seen = 1;
    registers flush;
    flush.ax = 0x0c00;
    ::dos::int21(flush);
    char shown[3] = {c >= ' ' && c < 0x7f ? c : ' ', '\r', '\n'};
    registers w;
    w.ax = 0x4000;
    w.bx = 2;
    w.cx = 3;
    w.dx = address(shown);
    ::dos::int21(w);
    return !stopped();
}

// The BIOS keeps the columns of the screen at 0040:004Ah.
unsigned screen_width() noexcept
{
    unsigned err = 0;
    if (!::dos::device_info(2, err) || (err & 0x82) != 0x82)
        return 0;
    const unsigned columns = ::dos::far_word(0x40, 0x4a);
    return columns >= 40 && columns <= 255 ? columns : 80;
}

bool answers_take_one_key() noexcept
{
    return true;
}

} // namespace host
