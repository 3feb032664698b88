// The bytes of files as fmedit copies, compares and looks at them, a block
// at a time.
#pragma once

#include "edit/scan.hpp"
#include "host/host.hpp"

#include <cstddef>
#include <cstdint>

namespace edit {

// Room for fmedit's own reads, copies and comparisons: two blocks of 64 KB
// where the host has the memory, else the caller's own two (or one) of
// own_block bytes, as large as the streams' own.
constexpr std::size_t own_block = 512;
struct blocks {
    unsigned char* one;
    unsigned char* two;
    std::size_t size;
};
blocks room_for_blocks(unsigned char* own_one, unsigned char* own_two) noexcept;

// A digest of bytes, fed in blocks of any size: eight bytes a step, each
// word mixed in by a multiplication and a shift, and the count at the end;
// enough to tell a copy that a command rewrote from the one that was
// written.
class digest {
public:
    void feed(const unsigned char* p, std::size_t n) noexcept;
    std::uint64_t value() const noexcept;

private:
    void mix(std::uint64_t w) noexcept;
    void take(unsigned char b) noexcept;

    std::uint64_t value_ = 0xcbf29ce484222325u;
    std::uint64_t part_ = 0;
    std::uint64_t count_ = 0;
    unsigned held_ = 0;
};

// The digest of what the file name holds, or of what f holds from where it
// stands; false when it cannot be read.
bool digest_of(const char* name, std::uint64_t& value) noexcept;
bool digest_of(const host::file& f, std::uint64_t& value) noexcept;

// What a text holds, byte for byte, and its digest, in one look; false
// when it cannot be read, is no plain file (an editor may leave a link or
// a FIFO in its place), or a stop is noted on the way.
bool scan_text(const char* name, findings& found, std::uint64_t& digested) noexcept;

// The number of the first line of the text that is one of git's conflict
// markers, in line, 0 for none; false as scan_text() is.
bool first_marker(const char* name, std::size_t& line) noexcept;

// Whether a holds the bytes of b, in same, and the digest of all that b
// holds, in one pass: false when either could not be read.
bool same_bytes_digested(const host::file& a, const host::file& b, bool& same, std::uint64_t& digested) noexcept;

// Copies what from holds to to.  A stop noted on the way breaks the copy
// off when stoppable.
enum class copied { whole, read_failed, write_failed, stopped };
copied copy_bytes(const host::file& from, const host::file& to, bool stoppable) noexcept;

} // namespace edit
