// Text-mode file streams: a stream over a named file.
#pragma once

#include "textstream/stream.hpp"

namespace textstream {

// Opening and closing, shared by the input and the output file stream.
template <class Stream>
class fstreambase : public Stream {
public:
    // Every decision an open mode makes is taken here; the buffer only
    // opens for reading or for writing as it is told.  A stream that is
    // already open is left as it is and fails.  Every file is a text file,
    // read from or written to its start, never both: a mode that asks for
    // anything else fails.
    void open(const char* name, int mode) noexcept
    {
        if (this->buf_.is_open()) {
            this->setstate(ios::failbit);
            return;
        }
        const int direction = mode & (ios::in | ios::out);
        const bool text_from_start = (mode & (ios::ate | ios::binary)) == 0;
        bool ok = false;
        if (text_from_start && direction == ios::in)
            ok = this->buf_.open_read(name);
        else if (text_from_start && direction == ios::out)
            ok = this->buf_.open_write(name, write_flags(mode));
        if (ok)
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

private:
    static unsigned write_flags(int mode) noexcept
    {
        unsigned how = 0;
        if (!(mode & ios::nocreate))
            how |= host::create;
        if (mode & ios::noreplace)
            how |= host::exclusive;
        if (mode & ios::trunc)
            how |= host::truncate;
        if (mode & ios::app)
            how |= host::append;
        return how;
    }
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
