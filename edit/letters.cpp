#include "edit/letters.hpp"

#include "convert/copy.hpp"
#include "edit/utf8.hpp"
#include "host/code_page.hpp"
#include "textstream/textrules.hpp"

#include <cstdlib>
#include <cstring>

namespace edit {

namespace {

using textstream::LF;
using textstream::CR;

using convert::FIELD_MARK;
using convert::RECORD_MARK;
constexpr char32_t BYTE_ORDER_MARK = 0xFEFF;
constexpr std::size_t characters_below_u10000 = 0x10000;

} // namespace

bool code_page_named(const char* text, unsigned& number) noexcept
{
    if (std::strcmp(text, "none") == 0) {
        number = 0;
        return true;
    }
    if ((text[0] == 'C' || text[0] == 'c') && (text[1] == 'P' || text[1] == 'p'))
        text += 2;
    unsigned n = 0;
    std::size_t digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9' && digits < 5; ++digits)
        n = n * 10 + static_cast<unsigned>(text[digits] - '0');
    if (digits == 0 || text[digits] != '\0')
        return false;
    for (unsigned page : supported) {
        if (page == n) {
            number = n;
            return true;
        }
    }
    return false;
}

// A text's put area holds the bytes its file will hold, so the field mark,
// and the LF that is a line end of the text too, are shown as CR LF.
void code_page::written_line_ends() noexcept
{
    for (unsigned b = 0; b < 256; ++b) {
        if (b == FIELD_MARK || (t_->as_shown[b].length == 1 && t_->as_shown[b].bytes[0] == LF))
            t_->as_shown[b] = {{CR, LF, 0, 0}, 2};
    }
}

// The text rules work on the bytes of the text, which are ASCII's: a
// code page whose CR, LF or Ctrl-Z stood elsewhere would lose fields or
// letters, so ASCII is asked of every byte up to 0x7F.  The table of the
// way back takes one byte for each character below U+10000.
bool code_page::load(unsigned number) noexcept
{
    t_ = static_cast<tables*>(std::malloc(sizeof(tables)));
    if (t_ == nullptr)
        return false;
    std::memset(t_, 0, sizeof(tables));
    if (!host::code_page_characters(number, t_->characters))
        return false;
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t c = t_->characters[b];
        if ((b < 0x80 && c != b) || c >= characters_below_u10000 || (c >= 0xD800 && c < 0xE000) ||
            c == BYTE_ORDER_MARK)
            return false;
        t_->back[c] = static_cast<unsigned char>(b);
        t_->as_shown[b].length = static_cast<unsigned char>(utf8_of(c, t_->as_shown[b].bytes));
    }
    // Two bytes of one character would leave the earlier without its way
    // back.
    for (unsigned b = 0; b < 256; ++b) {
        if (t_->back[t_->characters[b]] != b)
            return false;
    }
    written_line_ends();
    return true;
}

// A byte whose character the editor's set lacks is shown as nothing: its
// length is 0.
bool code_page::in_charset(const char* name) noexcept
{
    if (!host::charset_characters(name, t_->editor))
        return false;
    for (unsigned b = 0; b < 0x80; ++b) {
        if (t_->editor[b] != b)
            return false;
    }
    editor_ = t_->editor;
    for (unsigned b = 0; b < 256; ++b) {
        t_->as_shown[b].length = 0;
        for (unsigned e = 0; e < 256 && t_->as_shown[b].length == 0; ++e) {
            if (editor_[e] == t_->characters[b])
                t_->as_shown[b] = {{static_cast<unsigned char>(e), 0, 0, 0}, 1};
        }
    }
    written_line_ends();
    return true;
}

// Each step maps as many bytes as the get area holds while the put area
// has room for the longest character; only where one of them is empty or
// nearly full do the bytes go through get and put, which read or write a
// block.  The fields are counted only where the editor's set may lack a
// character, to name the one that holds it.
taken code_page::show(textstream::ifstream& record, textstream::ofstream& text) const noexcept
{
    textstream::filebuf& in = *record.rdbuf();
    textstream::filebuf& out = *text.rdbuf();
    taken result;
    unsigned long fields_before = 0; // the field marks before the get area
    while (text) {
        const unsigned char* p = in.gptr();
        unsigned char* q = out.pptr();
        while (p != in.egptr() && out.epptr() - q >= 4 && t_->as_shown[*p].length != 0) {
            const auto got = static_cast<std::size_t>(in.egptr() - p);
            const auto room = static_cast<std::size_t>(out.epptr() - q);
            const std::size_t same = textstream::copy_ascii(q, p, got < room ? got : room);
            p += same;
            q += same;
            if (same != 0 && (p == in.egptr() || out.epptr() - q < 4 || t_->as_shown[*p].length == 0))
                break;
            const shown& s = t_->as_shown[*p++];
            std::memcpy(q, s.bytes, 4);
            q += s.length;
        }
        if (p != in.gptr()) {
            for (const unsigned char* f = in.gptr(); editor_ != nullptr && f != p; ++f)
                fields_before += *f == FIELD_MARK ? 1 : 0;
            in.gbump(static_cast<std::size_t>(p - in.gptr()));
            out.pbump(static_cast<std::size_t>(q - out.pptr()));
            continue;
        }
        char ch = 0;
        if (!record.get(ch))
            break;
        const unsigned char b = static_cast<unsigned char>(ch);
        const shown& s = t_->as_shown[b];
        if (s.length == 0) {
            result.how = taken::kind::no_byte;
            result.line = fields_before + 1;
            result.character = t_->characters[b];
            result.byte = b;
            return result;
        }
        fields_before += b == FIELD_MARK ? 1 : 0;
        // put() stores the CR of a line end itself.
        for (std::size_t i = s.bytes[s.length - 1] == LF ? s.length - 1 : 0; i < s.length; ++i)
            text.put(static_cast<char>(s.bytes[i]));
    }
    return result;
}

namespace {

// The join's state between one byte and the next: where a UTF-8 sequence
// stands, and whether a line end waits to be known as the text's last.
struct reader {
    textstream::ofstream& record;
    const char32_t* characters;
    const unsigned char* back;
    bool record_marks;
    taken result;
    utf8_decoder utf8 {};
    bool first = true;
    bool line_end_waits = false;

    bool stop(taken::kind how) noexcept
    {
        result.how = how;
        return false;
    }

    // One whole character: false when it has no byte.
    bool character(char32_t ch) noexcept
    {
        if (first) {
            first = false;
            if (ch == BYTE_ORDER_MARK)
                return true;
        }
        if (ch == LF) {
            if (line_end_waits)
                record.put(static_cast<char>(FIELD_MARK));
            line_end_waits = true;
            ++result.line;
            return true;
        }
        if (line_end_waits)
            record.put(static_cast<char>(FIELD_MARK));
        line_end_waits = false;
        result.character = ch;
        if (ch >= characters_below_u10000 || characters[back[ch]] != ch)
            return stop(taken::kind::no_byte);
        const unsigned char b = back[ch];
        if (b == FIELD_MARK)
            return stop(taken::kind::field_mark);
        if (b == RECORD_MARK && !record_marks)
            return stop(taken::kind::record_mark);
        record.put(static_cast<char>(b));
        return true;
    }

    // A sequence cut short is named by the byte that began it.
    bool byte(unsigned char b) noexcept
    {
        switch (utf8.feed(b)) {
        case utf8_decoder::step::more:
            return true;
        case utf8_decoder::step::character:
            return character(utf8.character());
        case utf8_decoder::step::bad:
            break;
        }
        result.byte = utf8.lead();
        return stop(taken::kind::not_in_charset);
    }
};

} // namespace

// A run of characters, each whole in the get area and with a byte of its
// own, and of line ends with a byte after them there (which are no final
// line end), goes straight from the get area into the put area, one byte
// for each, the line ends counted in lines; every other byte goes through
// the reader, which also finds what stops the join.
const unsigned char* code_page::run(const unsigned char* p, const unsigned char* end, unsigned char*& q,
                                    unsigned long& lines) const noexcept
{
    while (p != end) {
        const std::size_t same = textstream::copy_ascii(q, p, static_cast<std::size_t>(end - p));
        p += same;
        q += same;
        if (p == end)
            break;
        const unsigned char b = *p;
        char32_t c = b;
        std::size_t n = 1;
        if (b >= 0x80) {
            n = utf8_sequence(p, static_cast<std::size_t>(end - p), c);
            if (n == 0 || n == 4)
                break;
            // The marks go through the reader, which knows where they may
            // stand.
            if (t_->characters[t_->back[c]] != c || t_->back[c] >= FIELD_MARK)
                break;
        } else if (b == LF) {
            if (p + 1 == end)
                break;
            *q++ = FIELD_MARK;
            ++lines;
            ++p;
            continue;
        }
        *q++ = t_->back[c];
        p += n;
    }
    return p;
}

taken code_page::join(textstream::ifstream& text, textstream::ofstream& record, bool record_marks) const noexcept
{
    textstream::filebuf& in = *text.rdbuf();
    textstream::filebuf& out = *record.rdbuf();
    reader r{record, t_->characters, t_->back, record_marks, taken{}};
    r.result.line = 1;
    // A text in a set of one byte a character goes a byte at a time; no
    // byte order mark opens it.
    r.first = editor_ == nullptr;
    char ch = 0;
    while (editor_ != nullptr && record && text.get(ch)) {
        const unsigned char e = static_cast<unsigned char>(ch);
        if (editor_[e] == host::no_character) {
            r.result.byte = e;
            r.stop(taken::kind::not_in_charset);
            return r.result;
        }
        if (!r.character(editor_[e])) {
            r.result.byte = e;
            return r.result;
        }
    }
    while (editor_ == nullptr && record) {
        if (!r.utf8.within() && !r.first && !r.line_end_waits) {
            const unsigned char* p = in.gptr();
            unsigned char* q = out.pptr();
            const unsigned char* end = p + (in.egptr() - p < out.epptr() - q ? in.egptr() - p : out.epptr() - q);
            p = run(p, end, q, r.result.line);
            in.gbump(static_cast<std::size_t>(p - in.gptr()));
            out.pbump(static_cast<std::size_t>(q - out.pptr()));
        }
        if (!text.get(ch))
            break;
        if (!r.byte(static_cast<unsigned char>(ch)))
            return r.result;
    }
    if (r.utf8.within() && record && !text.bad()) {
        r.result.byte = r.utf8.lead();
        r.stop(taken::kind::not_in_charset);
    }
    return r.result;
}

} // namespace edit
