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
        int next = get_slow();
        if (next >= 0)
            c = static_cast<char>(next);
        return *this;
    }

protected:
    constexpr istream() noexcept = default;
    ~istream() = default;

private:
    friend class reader;

    // Called by get when the get area is empty: the next byte, or -1 when
    // there is none and the state tells why.
    int get_slow() noexcept;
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
    friend class writer;

    // Called by put when the put area is full.
    ostream& put_slow(unsigned char c) noexcept;
};

// A copy loop's hold on an input stream.  The get area's pointers move into
// the reader, a local object whose address is never taken, so the compiler
// keeps them in registers across the loop, where a stream's own members must
// be reloaded after every store into a buffer.  They go back to the stream
// when its buffer runs dry and when the reader ends; meanwhile the stream
// itself is not to be used.
class reader {
public:
    explicit reader(istream& s) noexcept
        : s_(s), gptr_(s.buf_.gptr_), egptr_(s.buf_.egptr_)
    {
    }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;
    ~reader() { s_.buf_.gptr_ = gptr_; }

    // As istream::get, but it answers whether a byte came: a constant true
    // on the fast path, which the compiler then need not test.
    bool get(unsigned char& c) noexcept
    {
        if (gptr_ != egptr_) {
            c = *gptr_++;
            return true;
        }
        s_.buf_.gptr_ = gptr_;
        int next = s_.get_slow();
        gptr_ = s_.buf_.gptr_;
        egptr_ = s_.buf_.egptr_;
        c = static_cast<unsigned char>(next);
        return next >= 0;
    }

private:
    istream& s_;
    unsigned char* gptr_;
    unsigned char* egptr_;
};

// A copy loop's hold on an output stream, as a reader's on an input stream.
class writer {
public:
    explicit writer(ostream& s) noexcept
        : s_(s), pptr_(s.buf_.pptr_), epptr_(s.buf_.epptr_)
    {
    }
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;
    ~writer() { s_.buf_.pptr_ = pptr_; }

    // As ostream::put, but it answers whether the stream is still good.
    bool put(unsigned char c) noexcept
    {
        if (pptr_ != epptr_) {
            *pptr_++ = c;
            return true;
        }
        s_.buf_.pptr_ = pptr_;
        bool ok = static_cast<bool>(s_.put_slow(c));
        pptr_ = s_.buf_.pptr_;
        epptr_ = s_.buf_.epptr_;
        return ok;
    }

private:
    ostream& s_;
    unsigned char* pptr_;
    unsigned char* epptr_;
};

} // namespace textstream
