#include "textstream/stream.hpp"

namespace textstream {

istream& istream::get_slow(char& c) noexcept
{
    if (fail()) {
        setstate(failbit);
        return *this;
    }
    switch (buf_.underflow()) {
    case filebuf::fill::ok:
        c = static_cast<char>(*buf_.gptr_++);
        break;
    case filebuf::fill::end:
        setstate(eofbit | failbit);
        break;
    case filebuf::fill::error:
        setstate(eofbit | failbit | badbit);
        break;
    }
    return *this;
}

ostream& ostream::put_slow(char c) noexcept
{
    if (!buf_.overflow())
        setstate(badbit);
    if (buf_.pptr_ != buf_.epptr_)
        *buf_.pptr_++ = static_cast<unsigned char>(c);
    return *this;
}

ostream& ostream::operator<<(const char* text) noexcept
{
    while (*text != '\0')
        put(*text++);
    if (buf_.is_unitbuf())
        flush();
    return *this;
}

ostream& ostream::flush() noexcept
{
    if (!buf_.sync())
        setstate(badbit);
    return *this;
}

} // namespace textstream
