// A record as a repository keeps it, and back: a text of a line a field,
// each line ended by LF, the last one too, with each byte of the record's
// code page as its character in UTF-8 (the value and record marks too,
// as fmedit shows them), or each byte as it is where the record has no
// code page.  Both ways are exact: a record comes back from its text byte
// for byte, and so does a text from its record; a record that no such
// text can keep, and a text that no record gives, are refused with the
// line that shows why.
#pragma once

#include "edit/letters.hpp"

#include <cstddef>

namespace filter {

// Bytes on the heap, which grow as they are put.
class bytes {
public:
    bytes() noexcept = default;
    ~bytes();
    bytes(const bytes&) = delete;
    bytes& operator=(const bytes&) = delete;

    // False when memory runs out; what was put stays.
    bool put(const unsigned char* p, std::size_t n) noexcept;
    bool put(unsigned char b) noexcept { return size_ < room_ ? (data_[size_++] = b, true) : put(&b, 1); }
    void clear() noexcept { size_ = 0; }

    const unsigned char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0, room_ = 0;
};

// Why a record or a text was refused, and where: the field or line, from
// 1, and the character or byte that stopped it.
struct refusal {
    enum class kind {
        none,
        kept_out,        // a record with a CR, an LF or a Ctrl-Z inside a field
        cr,              // a text with a CR
        eof_mark,        // a text with a Ctrl-Z
        field_mark,      // a text with the field mark's character, or its byte, inside a line
        no_byte,         // a character that the code page has no byte for
        not_utf8,        // bytes that are no UTF-8
        byte_order_mark, // a text that starts with one
        no_line_end,     // a text whose last line has no line end
        no_memory,
    };
    kind how = kind::none;
    unsigned long line = 0;
    char32_t character = 0;
    unsigned char byte = 0;
};

// The record's text, from the record; letters is the code page, nullptr
// for the record's bytes as they are.  False, and why, when the record has
// a byte that no text keeps.
bool clean(const unsigned char* record, std::size_t n, const edit::code_page* letters, bytes& text,
           refusal& why) noexcept;

// The record, from its text.  False, and why, when no record has that
// text.
bool smudge(const unsigned char* text, std::size_t n, const edit::code_page* letters, bytes& record,
            refusal& why) noexcept;

// Says why the record at path, or its text, was refused, in one line on
// standard error; page is the code page, 0 for none.
void say_refusal(const refusal& why, const char* path, unsigned page) noexcept;

} // namespace filter
