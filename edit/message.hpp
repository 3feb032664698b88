// A message made up in a buffer of its own, from texts and from numbers in
// decimal or in hexadecimal of at least width digits; what would not fit
// is left out.
#pragma once

#include <cstddef>

namespace edit {

struct message {
    char text[224] {};
    std::size_t n = 0;

    message& operator<<(const char* s) noexcept
    {
        while (*s != '\0' && n + 1 < sizeof text)
            text[n++] = *s++;
        return *this;
    }

    message& number(unsigned long v, unsigned base, int width) noexcept
    {
        char digits[24];
        int k = 0;
        do
            digits[k++] = "0123456789ABCDEF"[v % base];
        while ((v /= base) != 0 || k < width);
        while (k > 0 && n + 1 < sizeof text)
            text[n++] = digits[--k];
        return *this;
    }
};

} // namespace edit
