// Text-mode file streams: a stream over a named file.
#pragma once

#include "textstream/stream.hpp"

namespace textstream {
inline namespace TEXTSTREAM_WAY {

// Opening and closing, shared by the input and the output file stream.
template <class Stream>
class fstreambase : public Stream {
public:
    // Every decision an open mode makes is taken here; the buffer only
    // opens for reading or for writing as it is told.  A stream that is
    // already open is left as it is and fails.  Every file is a text file,
    // read from or written to its start, never both: a mode that asks for
    // anything else fails.  An output file that apart has open is neither
    // cut nor kept open, and false is returned.
    bool open(const char* name, int mode, const filebuf* apart = nullptr) noexcept
    {
        if (this->buf_.is_open()) {
            this->setstate(ios::failbit);
            return true;
        }
        const int direction = mode & (ios::in | ios::out);
        const bool text_from_start = (mode & (ios::ate | ios::binary)) == 0;
        filebuf::opening result = filebuf::opening::failed;
        if (text_from_start && direction == ios::in)
            result = this->buf_.open_read(name) ? filebuf::opening::ok : filebuf::opening::failed;
        else if (text_from_start && direction == ios::out)
            result = this->buf_.open_write(name, write_flags(mode), (mode & ios::trunc) != 0, apart);
        if (result == filebuf::opening::ok)
            this->clear();
        else
            this->setstate(ios::badbit);
        return result != filebuf::opening::apart_file;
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
        open_output(name, mode, nullptr);
    }

    // Opens as open() does, but the file that source reads is never cut or
    // written: when name turns out to be that file, the stream stays closed
    // and fails, and false is returned.
    bool open_apart(const ifstream& source, const char* name, int mode = ios::out) noexcept
    {
        return open_output(name, mode, source.rdbuf());
    }

    // True when standard output reaches the very file or pipe this stream
    // writes, as when it was opened by a name such as /dev/stdout.
    bool is_standard_output() const noexcept
    {
        return buf_.is_open() && host::is_standard_output(buf_.handle());
    }

private:
    bool open_output(const char* name, int mode, const filebuf* apart) noexcept
    {
        mode |= ios::out;
        if ((mode & (ios::in | ios::out | ios::ate)) == ios::out)
            mode |= ios::trunc;
        return fstreambase::open(name, mode, apart);
    }
};

} // namespace TEXTSTREAM_WAY
} // namespace textstream
