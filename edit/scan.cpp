#include "edit/scan.hpp"

#include "convert/copy.hpp"
#include "textstream/textrules.hpp"

namespace edit {

using textstream::CR;
using textstream::EOF_MARK;
using textstream::LF;

using convert::FIELD_MARK;
using convert::RECORD_MARK;

namespace {

void first_at(std::size_t& where, std::size_t line) noexcept
{
    if (where == 0)
        where = line;
}

} // namespace

// A run of printable ASCII, whole line ends and two-byte UTF-8 letters,
// the most of any text, changes nothing but the last two bytes, the count,
// the line and what it shows to be there: it is passed over in one step.
void scanner::feed(const unsigned char* p, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t end = i;
        while (!after_cr_ && !after_ctrl_z_ && !utf8_.within() && end < n) {
            const unsigned char b = p[end];
            if (b >= 0x20 && b < 0x80) {
                ++end;
            } else if (b == LF) {
                ++line_;
                ++end;
            } else if (b == CR && end + 1 < n && p[end + 1] == LF) {
                ++line_;
                end += 2;
            } else if (char32_t c = 0; b >= 0xC2 && b <= 0xDF && utf8_sequence(p + end, n - end, c) == 2) {
                high_ = 4;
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
            first_at(found_.lone_cr, line_);
        after_cr_ = b == CR;
        if (after_ctrl_z_)
            first_at(found_.ctrl_z, line_);
        after_ctrl_z_ = b == EOF_MARK;
        if (b == LF)
            ++line_;
        if (b == FIELD_MARK)
            first_at(found_.field_mark, line_);
        if (b == RECORD_MARK)
            first_at(found_.record_mark, line_);
        if (b >= 0x80) {
            high_ += high_ < 4 ? 1 : 0;
            if (last_[0] == 0xEF && last_[1] == 0xBF && b == 0xBD)
                first_at(found_.replacement, line_);
            if (count_ == 2 && last_[0] == 0xEF && last_[1] == 0xBB && b == 0xBF)
                found_.bom = true;
        }
        if (found_.utf8 && utf8_.feed(b) == utf8_decoder::step::bad)
            found_.utf8 = false;
        last_[0] = last_[1];
        last_[1] = b;
        ++count_;
    }
}

findings scanner::finish() const noexcept
{
    findings f = found_;
    if (after_cr_)
        first_at(f.lone_cr, line_);
    f.utf8 &= !utf8_.within();
    f.empty = count_ == 0;
    f.high = high_ > 0;
    f.high_beyond_bom = high_ > (f.bom ? 3u : 0u);
    return f;
}

} // namespace edit
