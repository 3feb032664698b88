// The bytes of files as fmedit copies, compares and looks at them, a block
// at a time.
#pragma once

#include "edit/scan.hpp"
#include "host/files.hpp"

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

// A digest of bytes, fed in blocks of any size: thirty-two bytes a step,
// in four lanes of eight that do not wait on each other, each word mixed in
// by a multiplication and a shift, then the lanes and the count together;
// enough to tell a copy that a command rewrote from the one that was
// written.
class digest {
public:
    void feed(const unsigned char* p, std::size_t n) noexcept;
    std::uint64_t value() const noexcept;

private:
    void step(const unsigned char* p) noexcept;

    std::uint64_t lanes_[4] = {0xcbf29ce484222325u, 0x84222325cbf29ce4u, 0x9ce484222325cbf2u,
                               0x2325cbf29ce48422u};
    std::uint64_t count_ = 0;
    unsigned char part_[32] {};
    unsigned held_ = 0;
};

// The digest of what the file name holds, or of what f holds from where it
// stands; false when it cannot be read.
bool digest_of(const char* name, std::uint64_t& value) noexcept;
bool digest_of(const host::file& f, std::uint64_t& value) noexcept;

// What a text holds, byte for byte, and its digest where digested is
// given, in one look; false when it cannot be read, is no plain file (an
// editor may leave a link or a FIFO in its place), or a stop is noted on
// the way.
bool scan_text(const char* name, findings& found, std::uint64_t* digested) noexcept;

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
