#include "textstream/filebuf.hpp"

#include "textstream/textrules.hpp"

#include <cstring>

namespace textstream {
inline namespace TEXTSTREAM_WAY {

filebuf::~filebuf()
{
    if (is_open())
        close();
}

bool filebuf::open_read(const char* name) noexcept
{
    if (is_open())
        return false;
    file_ = host::open_read(name);
    gptr_ = egptr_ = pptr_ = epptr_ = buf_ + putback;
    if (!file_.is_open())
        return false;
    flags_ = opened;
    return true;
}

// The two handles are compared while both are open, so no other program
// can swap one file for another between the look and the cut.
filebuf::opening filebuf::open_write(const char* name, unsigned how, bool cut, const filebuf* apart) noexcept
{
    if (is_open())
        return opening::failed;
    file_ = host::open_write(name, how, openprot);
    gptr_ = egptr_ = pptr_ = epptr_ = buf_ + putback;
    if (!file_.is_open())
        return opening::failed;
    if (apart != nullptr && apart->is_open() && host::same_file(apart->file_, file_)) {
        file_ = host::file();
        return opening::apart_file;
    }
    if (cut && !host::truncate(file_)) {
        file_ = host::file();
        return opening::failed;
    }
    epptr_ = buf_ + putback + block;
    flags_ = opened;
    return opening::ok;
}

bool filebuf::close() noexcept
{
    if (!is_open())
        return false;
    bool ok = sync();
    if (flags_ & lent)
        file_.release();
    else if (!host::close(file_))
        ok = false;
    flags_ = 0;
    gptr_ = egptr_ = pptr_ = epptr_ = buf_ + putback;
    return ok;
}

// A Ctrl-Z ends the block and the input; the file is left positioned on
// it, as a later reader of a shared handle expects (a pipe cannot seek,
// which is harmless).  Where the CRs are left out as a block is read, a
// block that holds one has its rest moved up over it, within the block.
filebuf::fill filebuf::refill() noexcept
{
    if (!is_open() || (flags_ & eof_mark))
        return fill::end;
    unsigned char* const b = buf_ + putback;
    for (;;) {
        long got = host::read(file_, b, block);
        if (got < 0)
            return fill::error;
        if (got == 0)
            return fill::end;
        auto n = static_cast<std::size_t>(got);
        if (const void* mark = std::memchr(b, EOF_MARK, n)) {
            auto before = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - b);
            host::seek_relative(file_, -static_cast<long>(n - before));
            flags_ |= eof_mark;
            n = before;
        }
        if constexpr (crs_left_out_on_read) {
            if (const void* cr = std::memchr(b, CR, n)) {
                auto first = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - b);
                n = first + drop_cr(b + first, b + first, n - first);
            }
        }
        if (n != 0) {
            gptr_ = b;
            egptr_ = b + n;
            return fill::ok;
        }
        if (flags_ & eof_mark)
            return fill::end;
    }
}

// A block lands in the buffer as it was read; only when it holds a CR does
// its rest go aside, to come back without its CRs.
filebuf::fill filebuf::underflow() noexcept
{
    for (;;) {
        const fill got = refill();
        if (got != fill::ok || crs_left_out_on_read)
            return got;
        unsigned char* const b = gptr_;
        auto n = static_cast<std::size_t>(egptr_ - b);
        if (const void* cr = std::memchr(b, CR, n)) {
            auto first = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - b);
            unsigned char aside[block];
            std::memcpy(aside, b + first, n - first);
            n = first + drop_cr(b + first, aside, n - first);
            egptr_ = b + n;
        }
        if (n != 0)
            return fill::ok;
    }
}

bool filebuf::overflow() noexcept
{
    return is_open() && write_block();
}

bool filebuf::sync() noexcept
{
    while (pptr_ != buf_ + putback) {
        if (!write_block())
            return false;
    }
    return true;
}

// Every write but the last of a file moves a whole block, as many writes as
// the file has blocks, each at a block's edge of the file, which a DOS
// kernel writes without reading the sector first; a CR LF that does not fit
// in one block is split between two.
bool filebuf::write_block() noexcept
{
    lend_console();
    unsigned char* const b = buf_ + putback;
    const auto count = static_cast<std::size_t>(pptr_ - b);
    const std::size_t n = count < block ? count : block;
    const bool ok = write_out(b, n);
    // After a failed write the rest is dropped, so that a full disk costs
    // one failed write per block rather than a growing backlog.
    const std::size_t left = ok ? count - n : 0;
    std::memmove(b, b + n, left);
    pptr_ = b + left;
    return ok;
}

bool filebuf::write_out(const unsigned char* p, std::size_t n) noexcept
{
    return host::write(file_, p, n) == static_cast<long>(n);
}

void filebuf::lend_console() noexcept
{
    if ((flags_ & lent) && !file_.is_open())
        file_ = host::file(flags_ & to_stderr ? host::std_error() : host::std_output());
}

bool filebuf::probe_unitbuf() noexcept
{
    if (flags_ & probe) {
        flags_ &= ~probe;
        lend_console();
        if (host::is_char_device(file_))
            flags_ |= unitbuf;
    }
    return (flags_ & unitbuf) != 0;
}

} // namespace TEXTSTREAM_WAY
} // namespace textstream
