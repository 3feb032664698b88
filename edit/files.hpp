// The bytes of files as fmedit copies, compares and looks at them, a block
// at a time.
#pragma once

#include "edit/scan.hpp"
#include "host/host.hpp"

#include <cstddef>
#include <cstdint>

namespace edit {

// A digest of bytes, fed in blocks: 64-bit FNV-1a, enough to tell a copy
// that a command rewrote from the one that was written.
struct digest {
    std::uint64_t value = 0xcbf29ce484222325u;

    void feed(const unsigned char* p, std::size_t n) noexcept
    {
        for (std::size_t i = 0; i < n; ++i)
            value = (value ^ p[i]) * 0x100000001b3u;
    }
};

// The digest of what the file name holds; false when it cannot be read.
bool digest_of(const char* name, std::uint64_t& value) noexcept;

// What a text holds, byte for byte; false when it cannot be read, is no
// plain file (an editor may leave a link or a FIFO in its place), or a
// stop is noted on the way.
bool scan_text(const char* name, findings& found) noexcept;

// The number of the first line of the text that is one of git's conflict
// markers, in line, 0 for none; false as scan_text() is.
bool first_marker(const char* name, std::size_t& line) noexcept;

// True when a and b hold the same bytes from where each stands; failed
// tells whether either could not be read.
bool same_bytes(const host::file& a, const host::file& b, bool& failed) noexcept;

// Copies what from holds to to.  A stop noted on the way breaks the copy
// off when stoppable.
enum class copied { whole, read_failed, write_failed, stopped };
copied copy_bytes(const host::file& from, const host::file& to, bool stoppable) noexcept;

} // namespace edit
