// Input and output streams: single bytes in and out of the buffer.
#pragma once

#include "textstream/ios.hpp"

namespace textstream {

class istream : public ios {
public:
    // Delivers the next byte as the input rules give it.  At the end of the
    // input, or when the file cannot be read, the stream turns false (a read
    // error also sets badbit) and c carries no meaning.
    istream& get(char& c) noexcept
    {
        if (buf_.gptr_ != buf_.egptr_) {
            c = static_cast<char>(*buf_.gptr_++);
            return *this;
        }
        return get_slow(c);
    }

protected:
    constexpr istream() noexcept = default;
    ~istream() = default;

private:
    // Called by get when the get area is empty.
    istream& get_slow(char& c) noexcept;
};

class ostream : public ios {
public:
    // Appends one byte; when the buffer is full it is written out first, and
    // a file that takes fewer bytes than it was given sets badbit.
    ostream& put(char c) noexcept
    {
        if (buf_.pptr_ != buf_.epptr_) {
            *buf_.pptr_++ = static_cast<unsigned char>(c);
            return *this;
        }
        return put_slow(c);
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
    // Called by put when the put area is full.
    ostream& put_slow(char c) noexcept;
};

} // namespace textstream
