// The code page converter over the Win32 code page calls.
#include "host/code_page.hpp"

#include <windows.h>

namespace host {

// Notepad, the editor every Windows has, reads and writes UTF-8.
const char* editor_charset() noexcept
{
    return "UTF-8";
}

bool converts_letters() noexcept
{
    return true;
}

bool text_mark() noexcept
{
    return true;
}

bool charset_characters(const char*, char32_t (&)[256]) noexcept
{
    return false;
}

unsigned system_code_page() noexcept
{
    return ::GetOEMCP();
}

// Each byte alone, and its character alone back with best fit forbidden,
// so that no character is ever given a look-alike's byte; the control
// bytes are the control characters, not the glyphs a DOS screen draws.
bool code_page_characters(unsigned number, char32_t (&characters)[256]) noexcept
{
    if (!::IsValidCodePage(number))
        return false;
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        wchar_t wide[2];
        if (::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) != 1)
            return false;
        char back[4];
        BOOL defaulted = FALSE;
        if (::WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, wide, 1, back, sizeof back, nullptr, &defaulted) != 1 ||
            defaulted || back[0] != byte)
            return false;
        characters[b] = wide[0];
    }
    return true;
}

} // namespace host
