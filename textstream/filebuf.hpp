// The buffer of a text-mode file stream and the text rules of its file.
#pragma once

#include "host/files.hpp"
#include "textstream/textrules.hpp"

#include <cstddef>

namespace textstream {
inline namespace TEXTSTREAM_WAY {

// One buffer owned by the stream: 4 bytes of put-back room in front, then
// at most 512 bytes that move to or from the file in one transfer, and the
// put_slack bytes past them that a step of the copy may run into, as it
// stores or as it looks.  A stream reads or writes, never both, so the same
// bytes serve as the get area of an input file and as the put area of an
// output file.
//
// Text rules:
// - input, a block at a time as it is read: every CR is dropped, and a
//   Ctrl-Z ends the input for good;
// - output, as each byte is put: every LF is stored as CR LF, and nothing is
//   added at close.  The put area holds the file's own bytes, so a block is
//   written as it stands.
class filebuf {
public:
    static constexpr int openprot = 0600; // read and write for the owner
    static constexpr std::size_t putback = 4;
    static constexpr std::size_t block = 512;

    // Which standard channel a console buffer writes to.
    enum class console { output, error };

    constexpr filebuf() noexcept
        : gptr_(buf_ + putback), egptr_(buf_ + putback),
          pptr_(buf_ + putback), epptr_(buf_ + putback)
    {
    }

    // A console buffer is open for output from the start; its handle is
    // fetched from the host when the first bytes are written out.
    constexpr explicit filebuf(console which) noexcept
        : gptr_(buf_ + putback), egptr_(buf_ + putback),
          pptr_(buf_ + putback), epptr_(buf_ + putback + block),
          flags_(opened | lent | (which == console::error ? unitbuf | to_stderr : probe))
    {
    }

    filebuf(const filebuf&) = delete;
    filebuf& operator=(const filebuf&) = delete;
    ~filebuf();

    // Opens an existing file for reading, at its start.
    bool open_read(const char* name) noexcept;

    // Opens a file for writing, as host::open_write does with these flags,
    // and cuts it to zero length when cut is set.  A file that apart has
    // open is found before anything is cut or written, and is let go.
    enum class opening { ok, failed, apart_file };
    opening open_write(const char* name, unsigned how, bool cut, const filebuf* apart) noexcept;

    bool close() noexcept;
    bool is_open() const noexcept { return (flags_ & opened) != 0; }
    const host::file& handle() const noexcept { return file_; }

    // The get area: the bytes read and not yet taken, gptr() to egptr().
    unsigned char* gptr() const noexcept { return gptr_; }
    unsigned char* egptr() const noexcept { return egptr_; }
    void gbump(std::size_t n) noexcept { gptr_ += n; }

    // The put area: the room left for the file's bytes, pptr() to epptr().
    // A line end put at its edge, or a run, may take pptr() past epptr(),
    // by put_slack bytes at the most; the area is full from epptr() on.
    unsigned char* pptr() const noexcept { return pptr_; }
    unsigned char* epptr() const noexcept { return epptr_; }
    void pbump(std::size_t n) noexcept { pptr_ += n; }

    // Puts the bytes of [src, end) of another stream's get area as the
    // copy puts them (textstream::put_swapped: each From as To, the CRs left
    // out, each LF as CR LF), until the area is full; moves src past the
    // bytes it took.
    template <unsigned char From, unsigned char To>
    void put_swapped(const unsigned char*& src, const unsigned char* end) noexcept
    {
        pptr_ = textstream::put_swapped<From, To>(pptr_, epptr_, src, end);
    }

    enum class fill { ok, end, error };

    // Called when the get area is empty: reads the next block into it.
    fill underflow() noexcept;

    // Reads the next block into the empty get area as the file holds it,
    // its CRs and all (unless they are left out on read), for a reader that
    // leaves them out as it takes the bytes; a Ctrl-Z still ends the input.
    fill refill() noexcept;

    // Called when the put area is full: writes out its first block.
    bool overflow() noexcept;

    // Writes out the bytes in the put area; false if the file took fewer.
    bool sync() noexcept;

    // True when every insertion on this stream is written out at once.  The
    // first call on the standard output buffer fetches its handle from the
    // host to find out whether it is a console.
    bool probe_unitbuf() noexcept;

private:
    // Called before the first write out of a console buffer: fetches the
    // handle that the process lends to it.
    void lend_console() noexcept;

    // Writes out the first block of the put area, and moves what passed it
    // to the front.
    bool write_block() noexcept;

    bool write_out(const unsigned char* p, std::size_t n) noexcept;

    enum : unsigned {
        opened = 0x01,
        eof_mark = 0x02,  // a Ctrl-Z was met: no further input
        lent = 0x04,      // the handle belongs to the process, not to us
        unitbuf = 0x08,   // write out after every insertion
        probe = 0x10,     // unitbuf only if the handle is a character device
        to_stderr = 0x20, // the lent handle is standard error, else output
    };

    unsigned char* gptr_;
    unsigned char* egptr_;
    unsigned char* pptr_;
    unsigned char* epptr_;
    host::file file_;
    unsigned flags_ = 0;
    unsigned char buf_[putback + block + put_slack] {};
};

} // namespace TEXTSTREAM_WAY
} // namespace textstream
