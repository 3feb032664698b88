#include "edit/files.hpp"

#include "edit/markers.hpp"
#include "host/records.hpp"
#include "host/stops.hpp"
#include "textstream/filebuf.hpp"

#include <cstdlib>
#include <cstring>

namespace edit {

namespace {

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

// Taken once, and held until the process ends; where there is not the
// memory for them (on DOS, whose program has one segment), the caller's
// own blocks serve, as large as the streams' own.
blocks room_for_blocks(unsigned char* own_one, unsigned char* own_two) noexcept
{
    constexpr std::size_t large = 64 * 1024;
    static bool asked = false;
    static unsigned char* taken = nullptr;
    if (!asked) {
        asked = true;
        taken = static_cast<unsigned char*>(std::malloc(2 * large));
    }
    if (taken != nullptr)
        return blocks{taken, taken + large, large};
    return blocks{own_one, own_two, own_block};
}

namespace {

std::uint64_t mixed(std::uint64_t h, std::uint64_t w) noexcept
{
    h = (h ^ w) * 0x100000001b3u;
    return h ^ (h >> 29);
}

} // namespace

void digest::step(const unsigned char* p) noexcept
{
    for (unsigned lane = 0; lane < 4; ++lane) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * lane, sizeof w);
        lanes_[lane] = mixed(lanes_[lane], w);
    }
}

void digest::feed(const unsigned char* p, std::size_t n) noexcept
{
    count_ += n;
    if (held_ != 0) {
        const std::size_t some = n < sizeof part_ - held_ ? n : sizeof part_ - held_;
        std::memcpy(part_ + held_, p, some);
        held_ += static_cast<unsigned>(some);
        p += some;
        n -= some;
        if (held_ < sizeof part_)
            return;
        step(part_);
        held_ = 0;
    }
    for (; n >= sizeof part_; p += sizeof part_, n -= sizeof part_)
        step(p);
    std::memcpy(part_, p, n);
    held_ = static_cast<unsigned>(n);
}

// The bytes left over go in as a last step, the rest of it zeros, which
// the count tells apart from bytes that are zeros.
std::uint64_t digest::value() const noexcept
{
    digest d = *this;
    if (d.held_ != 0) {
        std::memset(d.part_ + d.held_, 0, sizeof d.part_ - d.held_);
        d.step(d.part_);
    }
    std::uint64_t h = d.count_;
    for (std::uint64_t lane : d.lanes_)
        h = mixed(h, lane);
    return h;
}

bool digest_of(const char* name, std::uint64_t& value) noexcept
{
    const host::file f = host::open_read(name);
    return f.is_open() && digest_of(f, value);
}

bool digest_of(const host::file& f, std::uint64_t& value) noexcept
{
    digest d;
    unsigned char own[own_block];
    const blocks room = room_for_blocks(own, nullptr);
    for (long got; (got = host::read(f, room.one, room.size)) != 0;) {
        if (got < 0)
            return false;
        d.feed(room.one, static_cast<std::size_t>(got));
    }
    value = d.value();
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
    unsigned char own[own_block];
    const blocks room = room_for_blocks(own, nullptr);
    for (;;) {
        if (host::stopped())
            return false;
        const long got = host::read(f, room.one, room.size);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        look.feed(room.one, static_cast<std::size_t>(got));
    }
}

struct scanned_and_digested {
    scanner scan;
    digest d;
    bool digesting;
    void feed(const unsigned char* p, std::size_t n) noexcept
    {
        scan.feed(p, n);
        if (digesting)
            d.feed(p, n);
    }
};

} // namespace

bool scan_text(const char* name, findings& found, std::uint64_t* digested) noexcept
{
    scanned_and_digested both{scanner(), digest(), digested != nullptr};
    if (!look_through(name, both))
        return false;
    found = both.scan.finish();
    if (digested != nullptr)
        *digested = both.d.value();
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

// Once a differs, b is read on alone for its digest.
bool same_bytes_digested(const host::file& a, const host::file& b, bool& same, std::uint64_t& digested) noexcept
{
    unsigned char own[2][own_block];
    const blocks room = room_for_blocks(own[0], own[1]);
    digest d;
    same = true;
    for (;;) {
        const long nb = read_full(b, room.two, room.size);
        if (nb < 0)
            return false;
        const auto n = static_cast<std::size_t>(nb);
        d.feed(room.two, n);
        if (same) {
            const long na = read_full(a, room.one, room.size);
            if (na < 0)
                return false;
            same = na == nb && std::memcmp(room.one, room.two, n) == 0;
        }
        if (nb == 0)
            break;
    }
    digested = d.value();
    return true;
}

copied copy_bytes(const host::file& from, const host::file& to, bool stoppable) noexcept
{
    unsigned char own[own_block];
    const blocks room = room_for_blocks(own, nullptr);
    for (;;) {
        if (stoppable && host::stopped())
            return copied::stopped;
        const long got = host::read(from, room.one, room.size);
        if (got < 0)
            return copied::read_failed;
        if (got == 0)
            return copied::whole;
        if (host::write(to, room.one, static_cast<std::size_t>(got)) != got)
            return copied::write_failed;
    }
}

} // namespace edit
