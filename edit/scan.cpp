#include "edit/scan.hpp"

#include "convert/copy.hpp"
#include "textstream/textrules.hpp"
#include "vectors/x86.hpp"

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

// The count of the bytes from p on, n at most, that are printable ASCII,
// LF, a CR with its LF right after it, or a two-byte UTF-8 letter (which
// sets letters), each LF counted in lines; once the text is settled (no
// longer UTF-8, with high bytes enough, past where a byte order mark would
// stand), the bytes from 0x80 up that tell nothing more instead of the
// letters: all but the marks and the last byte of a replacement character.
std::size_t plain_bytes(const unsigned char* p, std::size_t n, std::size_t& lines, bool settled,
                        bool& letters) noexcept
{
    const auto letter_at = [p, n](std::size_t i) {
        return p[i] >= 0xC2 && p[i] <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80;
    };
    std::size_t i = 0;
#ifdef VECTORS_SSE2
    // Sixteen bytes a step: the sign bits are the bytes from 0x80 up, one
    // signed compare finds those and the controls; the LFs are summed a
    // step at a time, eight to a lane.
    using namespace vectors;
    const __m128i ones = _mm_set1_epi8(1);
    __m128i summed = _mm_setzero_si128();
    std::size_t before = 0;
    bool stopped = false;
    while (i + 16 <= n) {
        const __m128i v = load(p + i);
        const __m128i lf = equal(v, LF);
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
        const auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20))));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(lf));
        const unsigned crs = matches(v, CR);
        unsigned odd = (low & ~high & ~lfs & ~crs) | (crs & ~(lfs >> 1));
        if (!settled)
            odd |= high;
        else if (high != 0)
            odd |= static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(equal(v, FIELD_MARK), equal(v, RECORD_MARK)), equal(v, 0xBD))));
        if (odd == 0) {
            summed = _mm_add_epi64(summed, _mm_sad_epu8(_mm_and_si128(lf, ones), _mm_setzero_si128()));
            i += 16;
            continue;
        }
        const unsigned k = lowest(odd);
        for (unsigned m = lfs & ((1u << k) - 1); m != 0; m &= m - 1)
            ++before;
        i += k;
        if (settled || !letter_at(i)) {
            stopped = true;
            break;
        }
        letters = true;
        i += 2;
    }
    lines += static_cast<unsigned>(_mm_cvtsi128_si32(summed)) +
             static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(summed, 8))) + before;
    if (stopped)
        return i;
#endif
    while (i < n) {
        const unsigned char b = p[i];
        if ((b >= 0x20 && b < 0x80) ||
            (settled && b >= 0x80 && b != FIELD_MARK && b != RECORD_MARK && b != 0xBD)) {
            ++i;
        } else if (b == LF) {
            ++lines;
            ++i;
        } else if (b == CR && i + 1 < n && p[i + 1] == LF) {
            ++lines;
            i += 2;
        } else if (!settled && letter_at(i)) {
            letters = true;
            i += 2;
        } else {
            break;
        }
    }
    return i;
}

} // namespace

// A run of printable ASCII, whole line ends and two-byte UTF-8 letters,
// the most of any text, changes nothing but the last two bytes, the count,
// the line and what it shows to be there: it is passed over in one step.
void scanner::feed(const unsigned char* p, std::size_t n) noexcept
{
    for (std::size_t i = 0; count_ + i < sizeof head_ && i < n; ++i)
        head_[count_ + i] = p[i];
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t end = i;
        if (!after_cr_ && !after_ctrl_z_ && !utf8_.within()) {
            const bool settled = !found_.utf8 && high_ == 4 && count_ >= 3;
            bool letters = false;
            end += plain_bytes(p + end, n - end, line_, settled, letters);
            if (letters)
                high_ = 4;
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
        if (b == 0)
            first_at(found_.nul, line_);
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
    // FF FE is UTF-16's mark little-endian, FE FF big-endian; UTF-32's
    // little-endian one starts as UTF-16's does.
    const unsigned char* h = head_;
    if (count_ >= 4 && ((h[0] == 0 && h[1] == 0 && h[2] == 0xFE && h[3] == 0xFF) ||
                        (h[0] == 0xFF && h[1] == 0xFE && h[2] == 0 && h[3] == 0)))
        f.wide_bom = 32;
    else if (count_ >= 2 && ((h[0] == 0xFF && h[1] == 0xFE) || (h[0] == 0xFE && h[1] == 0xFF)))
        f.wide_bom = 16;
    return f;
}

} // namespace edit
