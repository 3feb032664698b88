// UTF-8 as Unicode defines it, read a byte at a time: no overlong forms, no
// surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>

namespace edit {

class utf8_decoder {
public:
    enum class step { more, character, bad };

    // Takes the next byte: more while a sequence needs more, character
    // once one is whole (character() holds it), bad when the byte cannot
    // stand here (lead() is the byte that began the broken sequence, or
    // this byte itself), after which a new sequence may begin.
    step feed(unsigned char b) noexcept
    {
        if (need_ != 0) {
            if (b < low_ || b > high_) {
                need_ = 0;
                return step::bad;
            }
            c_ = c_ << 6 | (b & 0x3F);
            low_ = 0x80;
            high_ = 0xBF;
            return --need_ != 0 ? step::more : step::character;
        }
        lead_ = b;
        if (b < 0x80) {
            c_ = b;
            return step::character;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            need_ = 1;
            c_ = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need_ = 2;
            c_ = b & 0x0F;
            low_ = b == 0xE0 ? 0xA0 : 0x80;
            high_ = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need_ = 3;
            c_ = b & 0x07;
            low_ = b == 0xF0 ? 0x90 : 0x80;
            high_ = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return step::bad;
        }
        return step::more;
    }

    char32_t character() const noexcept { return c_; }
    unsigned char lead() const noexcept { return lead_; }

    // True inside a sequence that still needs bytes.
    bool within() const noexcept { return need_ != 0; }

private:
    char32_t c_ = 0;
    unsigned need_ = 0; // the continuation bytes the sequence still needs
    unsigned char low_ = 0x80, high_ = 0xBF; // the range its next byte must fall in
    unsigned char lead_ = 0;
};

// The length of the whole sequence that starts at p, within the n bytes
// there, and in c the character it stands for; 0 where they hold none.
inline std::size_t utf8_sequence(const unsigned char* p, std::size_t n, char32_t& c) noexcept
{
    utf8_decoder d;
    for (std::size_t i = 0; i < n && i < 4; ++i) {
        const utf8_decoder::step s = d.feed(p[i]);
        if (s == utf8_decoder::step::bad)
            return 0;
        if (s == utf8_decoder::step::character) {
            c = d.character();
            return i + 1;
        }
    }
    return 0;
}

// Writes c as UTF-8 to out, which has room for four bytes: the count.
inline std::size_t utf8_of(char32_t c, unsigned char* out) noexcept
{
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    std::size_t n = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    static constexpr unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (std::size_t i = n - 1; i > 0; --i, c >>= 6)
        out[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    out[0] = static_cast<unsigned char>(lead[n] | c);
    return n;
}

} // namespace edit
