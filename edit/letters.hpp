// A record's letters as an editor shows them, in UTF-8 or in another
// character set of one byte a character: each byte of the record's DOS
// code page as its character, and each character back as its byte.  Both
// ways are exact: the 256 bytes have 256 characters, a character that is
// none of them has no byte, never a look-alike's, and one that the
// editor's set lacks is never shown as another.
#pragma once

#include "textstream/fstream.hpp"
#include "textstream/textrules.hpp"

#include <cstddef>

namespace edit {

// The code pages that can be shown: those whose 256 bytes each have a
// character of their own on every host that converts.
inline constexpr unsigned supported[] = {437, 737, 775, 850, 852, 855, 858, 860, 861, 862, 863, 865, 866};

// Reads a code page as the user names it: its number, with or without CP
// in front, or none, which is 0.  False when text names no supported one.
bool code_page_named(const char* text, unsigned& number) noexcept;

// The bytes of c in UTF-8, at most four, at out: their count.
std::size_t utf8_of(char32_t c, unsigned char* out) noexcept;

// What stopped the join of a text, and where.
struct taken {
    // no_byte: a character without a byte; field_mark, record_mark: one
    // that is the byte 0xFE, which would split its line in two fields, or
    // 0xFF, where the record held none; not_in_charset: bytes that are no
    // character of the editor's.
    enum class kind { whole, no_byte, field_mark, record_mark, not_in_charset };
    kind how = kind::whole;
    unsigned long line = 0; // the line, from 1
    char32_t character = 0; // the character, but for not_in_charset
    unsigned char byte = 0; // not_in_charset: the first byte that is none
};

class code_page {
public:
    code_page() noexcept = default;
    code_page(const code_page&) = delete;
    code_page& operator=(const code_page&) = delete;

    // Takes the characters of code page number from the host's converter.
    // False when it lacks them, when the bytes up to 0x7F are not ASCII, or
    // when two bytes share a character or one lies beyond U+FFFF.
    bool load(unsigned number) noexcept;

    // Has the text in the editor's set of one byte a character, named as
    // the host's converter names it, instead of UTF-8.  False when the
    // converter lacks it, when it is no set of one byte a character, or
    // when its bytes up to 0x7F are not ASCII.
    bool in_charset(const char* name) noexcept;

    // A record shown as text: every field mark a line end, every other byte
    // its character.  Stops at a byte whose character the editor's set
    // lacks (no_byte, with the field as its line, the character and the
    // record's byte), and says where.
    taken show(textstream::ifstream& record, textstream::ofstream& text) const noexcept;

    // The bytes of the character of b, at most four, at out: their count,
    // 0 where the editor's set lacks it.  The field mark is a line end, CR LF.
    std::size_t character_of(unsigned char b, unsigned char* out) const noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
            out[i] = t_->as_shown[b].bytes[i];
        return t_->as_shown[b].length;
    }

    // The byte of character c, where the code page has one: for a
    // conversion of letters of its own, once load() has taken them.
    bool byte_of(char32_t c, unsigned char& b) const noexcept
    {
        b = c < 0x10000 ? t_->back[c] : 0;
        return t_->characters[b] == c;
    }

    // A text joined into a record: every line end a field mark, but for one
    // that ends the text, every character its byte; a byte order mark that
    // opens the text is left out.  Stops at a character without a byte, at
    // one that would be a field mark inside a line or a record mark where
    // record_marks is false, and at bytes that are not UTF-8, and says
    // where.
    taken join(textstream::ifstream& text, textstream::ofstream& record, bool record_marks) const noexcept;

private:
    const unsigned char* run(const unsigned char* p, const unsigned char* end, unsigned char*& q,
                             unsigned long& lines) const noexcept;

    // Fills in the line ends of as_shown.
    void written_line_ends() noexcept;

    // The bytes of a character in the text's file.
    struct shown {
        unsigned char bytes[4];
        unsigned char length;
    };

    // The tables, made by load(), so that a program that never converts
    // keeps no room for them.
    struct tables {
        char32_t characters[256];
        shown as_shown[256];
        // The characters of the editor's set of one byte a character,
        // where the text is in one.
        char32_t editor[256];
        // The byte of each character up to U+FFFF that the code page has,
        // where the character of that byte tells that it is this one's.
        unsigned char back[0x10000];
    };
    tables* t_ = nullptr;
    const char32_t* editor_ = nullptr;
};

} // namespace edit
