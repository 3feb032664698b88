// Input and output streams: single bytes in and out of the buffer.
#pragma once

#include "textstream/ios.hpp"

namespace textstream {
inline namespace TEXTSTREAM_WAY {

class istream : public ios {
public:
    // Delivers the next byte as the input rules give it.  At the end of the
    // input, or when the file cannot be read, the stream turns false (a read
    // error also sets badbit) and c carries no meaning.
    istream& get(char& c) noexcept
    {
        if (buf_.gptr() != buf_.egptr()) {
            c = static_cast<char>(*buf_.gptr());
            buf_.gbump(1);
            return *this;
        }
        int next = get_slow();
        if (next >= 0)
            c = static_cast<char>(next);
        return *this;
    }

protected:
    constexpr istream() noexcept = default;
    ~istream() = default;

private:
    // Called by get when the get area is empty: the next byte, or -1 when
    // there is none and the state tells why.
    int get_slow() noexcept;
};

class ostream : public ios {
public:
    // Appends one byte, an LF as CR LF; when the buffer is full it is
    // written out first, and a file that takes fewer bytes than it was
    // given sets badbit.
    ostream& put(char c) noexcept
    {
        if (buf_.pptr() < buf_.epptr() && static_cast<unsigned char>(c) != LF) {
            *buf_.pptr() = static_cast<unsigned char>(c);
            buf_.pbump(1);
            return *this;
        }
        return put_slow(static_cast<unsigned char>(c));
    }

    // Inserts a text; a console stream writes it out at once when it must.
    ostream& operator<<(const char* text) noexcept;

    // Writes out what the buffer holds.
    ostream& flush() noexcept;

    // A stream over a standard channel of the process.
    constexpr explicit ostream(filebuf::console which) noexcept : ios(which) {}

protected:
    constexpr ostream() noexcept = default;

private:
    // Called by put when the put area is full or the byte is an LF.
    ostream& put_slow(unsigned char c) noexcept;
};

} // namespace TEXTSTREAM_WAY
} // namespace textstream
