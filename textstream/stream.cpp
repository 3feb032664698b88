/*
 * Handles what the inline get and put leave over, an empty or full area or an LF, and turns the
 * buffer's results into state bits.
 */
#include "textstream/stream.hpp"

namespace textstream {
inline namespace TEXTSTREAM_WAY {

int istream::get_slow() noexcept
{
    if (fail()) {
        setstate(failbit);
        return -1;
    }
    switch (buf_.underflow()) {
    case filebuf::fill::ok: {
        const unsigned char c = *buf_.gptr();
        buf_.gbump(1);
        return c;
    }
    case filebuf::fill::end:
        setstate(eofbit | failbit);
        break;
    case filebuf::fill::error:
        setstate(eofbit | failbit | badbit);
        break;
    }
    return -1;
}

// A CR LF may take the put area past its end, into the room kept there.
ostream& ostream::put_slow(unsigned char c) noexcept
{
    if (buf_.pptr() >= buf_.epptr() && !buf_.overflow())
        setstate(badbit);
    // A failed write empties the area too, so c still goes in; a closed stream has no room and
    // drops it.
    if (buf_.pptr() < buf_.epptr()) {
        unsigned char* p = buf_.pptr();
        // With 511 bytes held, the CR is byte 512 and the LF waits past epptr for the next block.
        if (c == LF)
            *p++ = CR;
        *p++ = c;
        buf_.pbump(static_cast<std::size_t>(p - buf_.pptr()));
    }
    return *this;
}

ostream& ostream::operator<<(const char* text) noexcept
{
    while (*text != '\0')
        put(*text++);
    if (buf_.probe_unitbuf())
        flush();
    return *this;
}

ostream& ostream::flush() noexcept
{
    if (!buf_.sync())
        setstate(badbit);
    return *this;
}

} // namespace TEXTSTREAM_WAY
} // namespace textstream
