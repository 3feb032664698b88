/*
 * Reads files through host handles in fixed-size blocks on the stack, to digest, compare, copy or
 * scan them. Both text scans go through look_through(), which feeds each block to a scanner or a
 * marker finder; finish() is called only once the whole text has been read. Digests and scan
 * results reach the caller's variable only on success.
 */
#include "edit/files.hpp"

#include "edit/markers.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "textstream/filebuf.hpp"

#include <cstring>

namespace edit {

namespace {

constexpr std::size_t block_size = textstream::filebuf::block;

// Reads until n bytes are in or the file has no more: the count, or -1.
long read_full(const host::file& f, unsigned char* p, std::size_t n) noexcept
{
    std::size_t done = 0;
    while (done < n) {
        const long got = host::read(f, p + done, n - done);
        if (got < 0)
            return -1;
        // A read may return fewer bytes than asked, so only 0 counts as the end of the file.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

} // namespace

bool digest_of(const char* name, std::uint64_t& value) noexcept
{
    host::file f = host::open_read(name);
    if (!f.is_open())
        return false;
    digest d;
    unsigned char block[block_size];
    for (long got; (got = host::read(f, block, sizeof block)) != 0;) {
        if (got < 0)
            return false;
        d.feed(block, static_cast<std::size_t>(got));
    }
    value = d.value;
    return true;
}

namespace {

// Feeds what the text holds to look, a block at a time: false when it
// cannot be read, is no plain file, or a stop is noted on the way.
template <class Looker>
bool look_through(const char* name, Looker& look) noexcept
{
    host::file f = host::open_text(name);
    if (!f.is_open())
        return false;
    unsigned char block[block_size];
    for (;;) {
        // Asked again after the last block too, so a stop noted while that block was read still
        // gives false.
        if (host::stopped())
            return false;
        const long got = host::read(f, block, sizeof block);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        look.feed(block, static_cast<std::size_t>(got));
    }
}

} // namespace

bool scan_text(const char* name, findings& found) noexcept
{
    scanner scan;
    if (!look_through(name, scan))
        return false;
    found = scan.finish();
    return true;
}

bool first_marker(const char* name, std::size_t& line) noexcept
{
    marker_finder find;
    if (!look_through(name, find))
        return false;
    line = find.finish();
    return true;
}

bool same_bytes(const host::file& a, const host::file& b, bool& failed) noexcept
{
    unsigned char x[block_size], y[block_size];
    for (;;) {
        // Full blocks keep the two files in step: without an error, the counts differ only where
        // one file ends first, whatever sizes the single reads return.
        const long na = read_full(a, x, sizeof x), nb = read_full(b, y, sizeof y);
        failed = na < 0 || nb < 0;
        // failed is tested first, so a count of -1 never reaches memcmp() as a huge size.
        if (failed || na != nb || std::memcmp(x, y, static_cast<std::size_t>(na)) != 0)
            return false;
        if (na == 0)
            return true;
    }
}

copied copy_bytes(const host::file& from, const host::file& to, bool stoppable) noexcept
{
    unsigned char block[block_size];
    for (;;) {
        if (stoppable && host::stopped())
            return copied::stopped;
        const long got = host::read(from, block, sizeof block);
        if (got < 0)
            return copied::read_failed;
        if (got == 0)
            return copied::whole;
        // A short write counts as failed; the rest of the block is not tried again.
        if (host::write(to, block, static_cast<std::size_t>(got)) != got)
            return copied::write_failed;
    }
}

} // namespace edit
