// The copy at the heart of both programs: every byte of the source to the
// destination, one byte value put in place of another.
#pragma once

#include "textstream/fstream.hpp"
#include "textstream/textrules.hpp"

#include <cstddef>

namespace convert {

constexpr unsigned char FIELD_MARK = 0xFE;
// The byte that ends a record in the database's own files: the converters
// pass it through as any other byte, and fmedit keeps it from being typed.
constexpr unsigned char RECORD_MARK = 0xFF;
using textstream::LF;

// Each step puts as many bytes as the get area holds and the put area has
// room for, straight from one buffer into the other, the swap and both
// text rules done in the same pass (the get area keeps the file's CRs,
// unless they were left out as it was read, and the step leaves them out);
// a block is read only when the get area is empty and a byte is wanted,
// and written only when the put area is full and a byte is to be put.  So
// the files see the same reads and writes, in the same order, as a copy of
// one byte at a time.  The destination's state is tested before every
// step, so that no byte is read once a write has failed.
//
// With LeaveOutFinal, one Look that ends the source (its last byte, or the
// last before the end-of-file mark, CRs aside) is left out, as the line end
// that ends a text's last line stands for no field mark: a Look that ends
// the get area is held until a byte after it is known.
template <unsigned char Look, unsigned char Put, bool LeaveOutFinal = false>
void copy(textstream::ifstream& source, textstream::ofstream& dest) noexcept
{
    using textstream::filebuf;
    filebuf& in = *source.rdbuf();
    filebuf& out = *dest.rdbuf();
    bool held = false;
    while (dest) {
        if (in.gptr() == in.egptr()) {
            const filebuf::fill got = in.refill();
            if (got != filebuf::fill::ok) {
                source.setstate(got == filebuf::fill::error ? textstream::ios::eofbit | textstream::ios::failbit |
                                                                  textstream::ios::badbit
                                                            : textstream::ios::eofbit | textstream::ios::failbit);
                return;
            }
        }
        const unsigned char* p = in.gptr();
        const unsigned char* end = in.egptr();
        if constexpr (LeaveOutFinal) {
            const unsigned char* last = end;
            while (last != p && last[-1] == textstream::CR)
                --last;
            if (last == p) {
                in.gbump(static_cast<std::size_t>(end - p));
                continue;
            }
            if (held) {
                held = false;
                dest.put(static_cast<char>(Put));
                continue;
            }
            if (last[-1] == Look)
                end = last - 1;
        }
        if (out.pptr() >= out.epptr() && !out.overflow()) {
            dest.setstate(textstream::ios::badbit);
            return;
        }
        out.put_swapped<Look, Put>(p, end);
        if constexpr (LeaveOutFinal) {
            if (p == end && end != in.egptr()) {
                held = true;
                p = in.egptr();
            }
        }
        in.gbump(static_cast<std::size_t>(p - in.gptr()));
    }
}

} // namespace convert
