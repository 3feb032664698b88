// The host's converter between a DOS code page and Unicode, and the
// encoding the user's editor works in: what fmedit needs to show a
// record's letters as letters.  Each host implements them in a file of its
// own beside this header.
#pragma once

namespace host {

// True when the user's editor reads and writes UTF-8: the locale's
// character set on POSIX, always on Windows, never on DOS, whose editors
// work in the code page itself.
bool editor_utf8() noexcept;

// The code page the system itself uses for DOS text (on Windows the OEM
// code page of its console and its DOS programs), or 0 where it has none.
unsigned system_code_page() noexcept;

// The character of each of the 256 bytes of code page number as a Unicode
// code point, as the host's converter gives it.  False when the converter
// lacks the code page, leaves a byte without a character, or would not
// turn each character back into its own byte and none other.
bool code_page_characters(unsigned number, char32_t (&characters)[256]) noexcept;

} // namespace host
