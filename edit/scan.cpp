#include "edit/scan.hpp"

#include "textstream/textrules.hpp"

namespace edit {

using textstream::CR;
using textstream::EOF_MARK;
using textstream::LF;

// A run of printable ASCII, whole line ends and two-byte UTF-8 letters,
// the most of any text, changes nothing but the last two bytes, the count
// and what it shows to be there: it is passed over in one step.
void scanner::feed(const unsigned char* p, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t end = i;
        while (!after_cr_ && !after_ctrl_z_ && need_ == 0 && end < n) {
            const unsigned char b = p[end];
            if ((b >= 0x20 && b < 0x80) || b == LF) {
                ++end;
            } else if (b == CR && end + 1 < n && p[end + 1] == LF) {
                found_.cr = true;
                end += 2;
            } else if (b >= 0xC2 && b <= 0xDF && end + 1 < n && (p[end + 1] & 0xC0) == 0x80) {
                found_.high = true;
                end += 2;
            } else {
                break;
            }
        }
        if (end != i) {
            last_[0] = end - i >= 2 ? p[end - 2] : last_[1];
            last_[1] = p[end - 1];
            count_ += end - i;
            i = end - 1;
            continue;
        }
        const unsigned char b = p[i];
        if (after_cr_ && b != LF)
            found_.lone_cr = true;
        after_cr_ = b == CR;
        found_.cr |= b == CR;
        found_.ctrl_z |= after_ctrl_z_;
        after_ctrl_z_ = b == EOF_MARK;
        if (b >= 0x80) {
            found_.high = true;
            if (last_[0] == 0xEF && last_[1] == 0xBF && b == 0xBD)
                found_.replacement = true;
            if (count_ == 2 && last_[0] == 0xEF && last_[1] == 0xBB && b == 0xBF)
                found_.bom = true;
        }
        if (found_.utf8)
            utf8_step(b);
        last_[0] = last_[1];
        last_[1] = b;
        ++count_;
    }
}

findings scanner::finish() const noexcept
{
    findings f = found_;
    f.lone_cr |= after_cr_;
    f.final_ctrl_z = after_ctrl_z_;
    f.utf8 &= need_ == 0;
    f.empty = count_ == 0;
    return f;
}

// The well-formed sequences of Unicode: no overlong forms, no surrogates,
// nothing above U+10FFFF.
void scanner::utf8_step(unsigned char b) noexcept
{
    if (need_ != 0) {
        if (b < low_ || b > high_) {
            found_.utf8 = false;
            return;
        }
        --need_;
        low_ = 0x80;
        high_ = 0xBF;
        return;
    }
    if (b < 0x80)
        return;
    if (b >= 0xC2 && b <= 0xDF) {
        need_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need_ = 2;
        if (b == 0xE0)
            low_ = 0xA0;
        else if (b == 0xED)
            high_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need_ = 3;
        if (b == 0xF0)
            low_ = 0x90;
        else if (b == 0xF4)
            high_ = 0x8F;
    } else {
        found_.utf8 = false;
    }
}

} // namespace edit
