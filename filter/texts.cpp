/*
 * Converts a record to its text and back, and words the message when either cannot be done.
 * clean() turns field marks into LFs and adds a last LF; smudge() drops that LF and turns the
 * others into field marks, so both refuse the bytes that would not survive the round trip. Both
 * append to a growing buffer that the caller must hand in empty, and on false it may hold part of
 * the result, to be thrown away. The refusal they fill in is what say_refusal() later reads.
 */
#include "filter/texts.hpp"

#include "convert/copy.hpp"
#include "edit/message.hpp"
#include "edit/say.hpp"
#include "edit/utf8.hpp"
#include "textstream/textrules.hpp"

#include <cstdlib>
#include <cstring>

namespace filter {

namespace {

using convert::FIELD_MARK;
using textstream::CR;
using textstream::EOF_MARK;
using textstream::LF;

constexpr char32_t BYTE_ORDER_MARK = 0xFEFF;

// Returning false lets a caller record the reason and fail in one return statement.
bool refuse(refusal& why, refusal::kind how, unsigned long line) noexcept
{
    why.how = how;
    why.line = line;
    return false;
}

} // namespace

bytes::~bytes()
{
    std::free(data_);
}

// The room doubles, so that a record of any size is put in a few steps.
bool bytes::put(const unsigned char* p, std::size_t n) noexcept
{
    if (room_ - size_ < n) {
        std::size_t room = room_ == 0 ? 4096 : room_;
        // Doubling stops before room could overflow, and the check below then refuses. With 4000
        // bytes held in 4096, putting 5000 more goes past 8192, which leaves only 4192, to 16384.
        while (room - size_ < n && room <= (static_cast<std::size_t>(-1) >> 2))
            room *= 2;
        if (room - size_ < n)
            return false;
        auto* more = static_cast<unsigned char*>(std::realloc(data_, room));
        // The old block is still owned by data_ when realloc fails, so what was put before stays
        // valid and is freed by the destructor.
        if (more == nullptr)
            return false;
        data_ = more;
        room_ = room;
    }
    // An empty put may come before any block exists, when data_ is null, which memcpy must not be
    // given.
    if (n > 0)
        std::memcpy(data_ + size_, p, n);
    size_ += n;
    return true;
}

// Each byte from 0x80 up is put as its character in UTF-8, as the code
// page shows it to an editor.
bool clean(const unsigned char* record, std::size_t n, const edit::code_page* letters, bytes& text,
           refusal& why) noexcept
{
    unsigned long field = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = record[i];
        bool ok = true;
        // Tested before the code page is asked, so a field mark becomes a line end whatever
        // character the page has for that byte.
        if (b == FIELD_MARK) {
            ++field;
            ok = text.put(LF);
        } else if (b == CR || b == LF || b == EOF_MARK) {
            // An LF kept here would come back from smudge() as a field mark, and smudge() refuses
            // the other two.
            return refuse(why, refusal::kind::kept_out, field);
        } else if (letters == nullptr || b < 0x80) {
            ok = text.put(b);
        } else {
            // In code page 437 the byte 0x80 is U+00C7, put as the two bytes C3 87.
            unsigned char shown[4];
            ok = text.put(shown, letters->character_of(b, shown));
        }
        if (!ok)
            return refuse(why, refusal::kind::no_memory, field);
    }
    // An empty record thus becomes a single LF, which smudge() turns back into an empty record;
    // two fields A and B become "A", LF, "B", LF.
    return text.put(LF) || refuse(why, refusal::kind::no_memory, field);
}

// Every line end but the last is a field mark; each character is its
// byte, read as UTF-8 where there are letters.
bool smudge(const unsigned char* text, std::size_t n, const edit::code_page* letters, bytes& record,
            refusal& why) noexcept
{
    // The empty text is tested first, since text[n - 1] would otherwise read before its start.
    if (n == 0 || text[n - 1] != LF)
        return refuse(why, refusal::kind::no_line_end, 0);
    unsigned long line = 1;
    // The bound leaves out the last LF, which stands for no field mark. Where the text ends in two
    // LFs, the first still makes one, so a last empty field is kept.
    for (std::size_t i = 0; i + 1 < n;) {
        const unsigned char b = text[i];
        unsigned char out = b;
        std::size_t used = 1;
        if (b == LF) {
            ++line;
            out = FIELD_MARK;
        } else if (b == CR) {
            return refuse(why, refusal::kind::cr, line);
        } else if (b == EOF_MARK) {
            return refuse(why, refusal::kind::eof_mark, line);
        } else if (letters != nullptr && b >= 0x80) {
            char32_t c = 0;
            // The length stops short of the last LF, so a sequence cut off at the end of the text
            // gives 0 and is refused, not read past.
            used = edit::utf8_sequence(text + i, n - 1 - i, c);
            if (used == 0) {
                why.byte = b;
                return refuse(why, refusal::kind::not_utf8, line);
            }
            // Set before the checks below, because the messages for a missing byte and for a field
            // mark name this character.
            why.character = c;
            // Only the first position is special; the same character further on is looked up in
            // the code page like any other.
            if (c == BYTE_ORDER_MARK && i == 0)
                return refuse(why, refusal::kind::byte_order_mark, line);
            if (!letters->byte_of(c, out))
                return refuse(why, refusal::kind::no_byte, line);
            // A character can map to the very byte that separates fields, and storing it would
            // split the field in two.
            if (out == FIELD_MARK)
                return refuse(why, refusal::kind::field_mark, line);
        } else if (b == FIELD_MARK) {
            // Reached only without letters, when the text is raw bytes: there is no character to
            // name, only the byte.
            why.character = 0;
            return refuse(why, refusal::kind::field_mark, line);
        }
        if (!record.put(out))
            return refuse(why, refusal::kind::no_memory, line);
        // Moves past the whole sequence, so its continuation bytes are not taken as characters of
        // their own.
        i += used;
    }
    return true;
}

void say_refusal(const refusal& why, const char* path, unsigned page) noexcept
{
    using edit::say_line;
    edit::message where, what;
    where.number(why.line, 10, 1);
    // Only one of the two is meaningful: a broken sequence has a byte but no character.
    if (why.how == refusal::kind::not_utf8)
        what.number(why.byte, 16, 2);
    else
        what.number(why.character, 16, 4);
    edit::message cp;
    cp.number(page, 10, 1);
    switch (why.how) {
    case refusal::kind::kept_out:
        say_line({"Record file ", path, " holds a CR, an LF or a Ctrl-Z in field ", where.text,
                  ", which its text cannot keep"});
        break;
    case refusal::kind::cr:
        say_line({"Line ", where.text, " of the text of record file ", path, " holds a CR, which no record's text holds"});
        break;
    case refusal::kind::eof_mark:
        say_line({"Line ", where.text, " of the text of record file ", path,
                  " holds a Ctrl-Z, which no record's text holds"});
        break;
    case refusal::kind::field_mark:
        // Page 0 goes with null letters in the callers, so the text was compared byte by byte and
        // the message names a byte; otherwise it names the character.
        if (page == 0)
            say_line({"Line ", where.text, " of the text of record file ", path,
                      " holds the byte 0xFE, a field mark, inside a line"});
        else
            say_line({"Line ", where.text, " of the text of record file ", path, " holds U+", what.text,
                      ", the character of the field mark, inside a line"});
        break;
    case refusal::kind::no_byte:
        say_line({"Line ", where.text, " of the text of record file ", path, " holds U+", what.text,
                  ", which code page ", cp.text, " has no byte for"});
        break;
    case refusal::kind::not_utf8:
        say_line({"Line ", where.text, " of the text of record file ", path, " is not UTF-8, from the byte 0x",
                  what.text});
        break;
    case refusal::kind::byte_order_mark:
        say_line({"The text of record file ", path, " starts with a byte order mark, which no record's text holds"});
        break;
    // No line number is given, as the text was refused before any line was counted.
    case refusal::kind::no_line_end:
        say_line({"The text of record file ", path, " does not end with a line end, as every record's text does"});
        break;
    case refusal::kind::no_memory:
        say_line({"Not enough memory for record file ", path});
        break;
    case refusal::kind::none:
        break;
    }
}

} // namespace filter
