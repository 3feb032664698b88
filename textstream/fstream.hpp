// Text-mode file streams: a stream over a named file.
#pragma once

#include "textstream/stream.hpp"

namespace textstream {

// Opening and closing, shared by the input and the output file stream.
template <class Stream>
class fstreambase : public Stream {
public:
    // A stream that is already open is left as it is and fails.
    void open(const char* name, int mode) noexcept
    {
        if (this->buf_.is_open())
            this->setstate(ios::failbit);
        else if (this->buf_.open(name, mode))
            this->clear();
        else
            this->setstate(ios::badbit);
    }

    // Writes out what is buffered and releases the handle, which is gone
    // afterwards even when either step failed.
    void close() noexcept
    {
        if (this->buf_.close())
            this->clear();
        else
            this->setstate(ios::failbit);
    }

    bool is_open() const noexcept { return this->buf_.is_open(); }

protected:
    constexpr fstreambase() noexcept = default;
    ~fstreambase() = default;
};

class ifstream : public fstreambase<istream> {
public:
    constexpr ifstream() noexcept = default;

    // The file is opened read-only at its start and is never created.
    void open(const char* name, int mode = ios::in) noexcept
    {
        fstreambase::open(name, mode | ios::in);
    }

    // True when name denotes the very file this stream reads.
    bool is_same_file(const char* name) const noexcept
    {
        return buf_.is_open() && host::same_file(buf_.handle(), name);
    }
};

class ofstream : public fstreambase<ostream> {
public:
    constexpr ofstream() noexcept = default;

    // Plain output empties an existing file; a new one gets openprot.
    void open(const char* name, int mode = ios::out) noexcept
    {
        mode |= ios::out;
        if ((mode & (ios::in | ios::out | ios::ate | ios::app)) == ios::out)
            mode |= ios::trunc;
        fstreambase::open(name, mode);
    }

    // True when standard output reaches the very file or pipe this stream
    // writes, as when it was opened by a name such as /dev/stdout.
    bool is_standard_output() const noexcept
    {
        return buf_.is_open() && host::is_standard_output(buf_.handle());
    }
};

} // namespace textstream
