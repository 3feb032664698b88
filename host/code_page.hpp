// The host's converter between a DOS code page and Unicode, and the
// encoding the user's editor works in: what fmedit needs to show a
// record's letters as letters.  Each host implements them in a file of its
// own beside this header.
#pragma once

namespace host {

// The character set the user's editor reads and writes: "UTF-8"; on
// POSIX any other that the locale names (ISO-8859-1, KOI8-R, ...); or
// nullptr where the editor works in the record's bytes themselves (DOS,
// whose editors work in the code page itself, and POSIX's C locale).  On
// POSIX the locale is the one the environment names; where it cannot be
// set (not installed), its name tells the set: the part after the dot
// (en_US.UTF-8: UTF-8), the C locale's bytes for a name without one.
// Windows's editors are given UTF-8, which a byte order mark in front of
// the text (text_mark) tells them.  Held until the process ends.
const char* editor_charset() noexcept;

// False where texts are never converted, whatever a run is told: DOS's
// editors work in the code page itself.
bool converts_letters() noexcept;

// True where the text for the editor begins with a UTF-8 byte order mark,
// which Windows's editors read as the mark of UTF-8 and keep.
bool text_mark() noexcept;

// The character of each of the 256 bytes of the character set named, one
// byte a character, as Unicode code points; no_character for a byte that
// has none.  False when the converter lacks the set, or the set takes
// more than one byte for a character.
inline constexpr char32_t no_character = 0xFFFFFFFF;
bool charset_characters(const char* name, char32_t (&characters)[256]) noexcept;

// The code page the system itself uses for DOS text (on Windows the OEM
// code page of its console and its DOS programs), or 0 where it has none.
unsigned system_code_page() noexcept;

// The character of each of the 256 bytes of code page number as a Unicode
// code point, as the host's converter gives it.  False when the converter
// lacks the code page, leaves a byte without a character, or would not
// turn each character back into its own byte and none other.
bool code_page_characters(unsigned number, char32_t (&characters)[256]) noexcept;

} // namespace host
