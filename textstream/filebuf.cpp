#include "textstream/filebuf.hpp"

#include "textstream/ios.hpp"

#include <cstring>

namespace textstream {

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char EOF_MARK = 0x1A;

// Squeezes the CRs out of [p, e) and returns the new end.  Runs between CRs
// move with memmove, so text with long lines costs little more than a scan.
unsigned char* drop_cr(unsigned char* p, unsigned char* e) noexcept
{
    auto* cr = static_cast<unsigned char*>(std::memchr(p, CR, static_cast<std::size_t>(e - p)));
    if (cr == nullptr)
        return e;
    unsigned char* out = cr;
    for (unsigned char* q = cr + 1; q < e;) {
        auto* next = static_cast<unsigned char*>(std::memchr(q, CR, static_cast<std::size_t>(e - q)));
        if (next == nullptr)
            next = e;
        std::size_t run = static_cast<std::size_t>(next - q);
        std::memmove(out, q, run);
        out += run;
        q = next + 1;
    }
    return out;
}

} // namespace

filebuf::~filebuf()
{
    if (is_open())
        close();
}

bool filebuf::open(const char* name, int mode) noexcept
{
    if (is_open())
        return false;
    const int direction = mode & (ios::in | ios::out);
    if (mode & (ios::ate | ios::binary))
        return false;
    if (direction == ios::in) {
        file_ = host::open_read(name);
        pptr_ = epptr_ = buf_ + putback;
    } else if (direction == ios::out) {
        unsigned how = 0;
        if (!(mode & ios::nocreate))
            how |= host::create;
        if (mode & ios::noreplace)
            how |= host::exclusive;
        if (mode & ios::trunc)
            how |= host::truncate;
        if (mode & ios::app)
            how |= host::append;
        file_ = host::open_write(name, how, openprot);
        pptr_ = buf_ + putback;
        epptr_ = buf_ + putback + block;
    } else {
        return false;
    }
    gptr_ = egptr_ = buf_ + putback;
    if (!file_.is_open()) {
        pptr_ = epptr_ = buf_ + putback;
        return false;
    }
    flags_ = opened;
    return true;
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

filebuf::fill filebuf::underflow() noexcept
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
        unsigned char* e = b + got;
        auto* mark = static_cast<unsigned char*>(std::memchr(b, EOF_MARK, static_cast<std::size_t>(got)));
        if (mark != nullptr) {
            // Leave the file positioned on the mark, as a later reader of a
            // shared handle expects; a pipe cannot seek, which is harmless.
            host::seek_relative(file_, -static_cast<long>(e - mark));
            flags_ |= eof_mark;
            e = mark;
        }
        e = drop_cr(b, e);
        if (e != b) {
            gptr_ = b;
            egptr_ = e;
            return fill::ok;
        }
        if (flags_ & eof_mark)
            return fill::end;
    }
}

bool filebuf::overflow() noexcept
{
    return is_open() && sync();
}

bool filebuf::sync() noexcept
{
    const unsigned char* p = buf_ + putback;
    const unsigned char* const end = pptr_;
    pptr_ = buf_ + putback;
    if (p == end)
        return true;
    lend_console();

    // Each LF becomes CR LF on its way through a staging block, so that no
    // write to the file moves more than one block either.
    unsigned char stage[block];
    unsigned char* s = stage;
    unsigned char* const se = stage + block;
    auto emit = [&] {
        bool ok = write_out(stage, static_cast<std::size_t>(s - stage));
        s = stage;
        return ok;
    };
    while (p < end) {
        if (s == se && !emit())
            return false;
        std::size_t n = static_cast<std::size_t>(end - p);
        if (n > static_cast<std::size_t>(se - s))
            n = static_cast<std::size_t>(se - s);
        auto* lf = static_cast<const unsigned char*>(std::memchr(p, LF, n));
        if (lf == nullptr) {
            std::memcpy(s, p, n);
            s += n;
            p += n;
            continue;
        }
        std::size_t run = static_cast<std::size_t>(lf - p);
        std::memcpy(s, p, run);
        s += run;
        p = lf + 1;
        *s++ = CR; // room is left: the run stopped short of the stage's end
        if (s == se && !emit())
            return false;
        *s++ = LF;
    }
    return s == stage || emit();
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

bool filebuf::is_unitbuf() noexcept
{
    if (flags_ & probe) {
        flags_ &= ~probe;
        lend_console();
        if (host::is_char_device(file_))
            flags_ |= unitbuf;
    }
    return (flags_ & unitbuf) != 0;
}

} // namespace textstream
