// Text to a console of Windows: UTF-8 from the layers above, shown as
// UTF-16 so that every character shows whatever the console's code page.
#pragma once

#include "host/windows/wide_names.hpp"

#include <cstddef>
#include <cstring>

namespace host::win32 {

// True for a console: only a console has a console mode.
bool is_console(HANDLE h) noexcept;

// Writes n bytes of UTF-8 to the console h: n, or -1 when the console
// refuses.  A character split between two calls shows whole, with the
// second.
long write_console(HANDLE h, const unsigned char* p, std::size_t n) noexcept;

// The count of bytes at the end of p[0, n) that start a character whose
// other bytes have not come yet.
std::size_t unfinished(const unsigned char* p, std::size_t n) noexcept;

// What one channel holds back: the first bytes of a character whose other
// bytes come with the next call.  pass() hands each run of whole
// characters to put(bytes, count), in order; false when put fails.
class utf8_tail {
public:
    template <class Put>
    bool pass(const unsigned char* p, std::size_t n, Put put) noexcept
    {
        std::size_t used = 0;
        if (count_ != 0) {
            // The character left over from the last call is completed first.
            while (used < n && count_ < 4 && (p[used] & 0xC0) == 0x80)
                bytes_[count_++] = p[used++];
            if (unfinished(bytes_, count_) != 0 && used == n)
                return true;
            if (!put(bytes_, count_))
                return false;
            count_ = 0;
        }
        const std::size_t keep = unfinished(p + used, n - used);
        if (n - used - keep != 0 && !put(p + used, n - used - keep))
            return false;
        std::memcpy(bytes_, p + n - keep, keep);
        count_ = keep;
        return true;
    }

private:
    unsigned char bytes_[4] = {};
    std::size_t count_ = 0;
};

} // namespace host::win32
