/*
 * Finds a text's first marker line without storing the text: feed() gathers each line's first
 * bytes and length across blocks, and end_line() judges and resets them, called by finish() for a
 * last line left open.
 */
#include "edit/markers.hpp"

namespace edit {

void marker_finder::feed(const unsigned char* p, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n && found_ == 0; ++i) {
        const unsigned char b = p[i];
        const bool third = fed_ < 3 && ++fed_ == 3;
        if (b == '\n' || b == 0x1A) {
            const bool line_end = b == '\n';
            end_line();
            // end_line() counted a line; a Ctrl-Z takes that back, so the bytes after it keep the
            // same number.
            line_ -= line_end ? 0 : 1;
            continue;
        }
        // A CR counts only where an LF follows at once; one inside the
        // line is a byte of it.
        if (after_cr_ && head_n_ < sizeof head_)
            head_[head_n_++] = '\r';
        after_cr_ = b == '\r';
        if (!after_cr_ && head_n_ < sizeof head_)
            head_[head_n_++] = b;
        ++length_;
        if (third && length_ == 3 && head_[0] == 0xEF && head_[1] == 0xBB && head_[2] == 0xBF) {
            head_n_ = 0;
            length_ = 0;
        }
    }
}

std::size_t marker_finder::finish() noexcept
{
    if (found_ == 0 && (length_ != 0 || after_cr_))
        end_line();
    return found_;
}

void marker_finder::end_line() noexcept
{
    const unsigned char c = head_[0];
    // head_ still holds bytes of earlier lines, so head_n_ must cover all seven.
    bool marker = (c == '<' || c == '|' || c == '=' || c == '>') && head_n_ >= 7;
    for (std::size_t i = 1; marker && i < 7; ++i)
        marker = head_[i] == c;
    // "=======" before CR LF has length_ 8, less the CR 7: a whole-line marker.
    if (marker && length_ - (after_cr_ ? 1 : 0) > 7)
        marker = c != '=' && head_[7] == ' ';
    if (marker && found_ == 0)
        found_ = line_;
    ++line_;
    head_n_ = 0;
    length_ = 0;
    after_cr_ = false;
}

} // namespace edit
