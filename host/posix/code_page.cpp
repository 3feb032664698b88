// The code page converter over iconv(3).
#include "host/code_page.hpp"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

namespace host {

namespace {

// One conversion of from into to through cd: true when it took every byte
// of from and gave exactly the bytes to has room for.
bool converted(iconv_t cd, const unsigned char* from, std::size_t n, unsigned char* to, std::size_t m) noexcept
{
    char* in = const_cast<char*>(reinterpret_cast<const char*>(from));
    char* out = reinterpret_cast<char*>(to);
    std::size_t in_left = n, out_left = m;
    const bool whole = ::iconv(cd, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1);
    return whole && in_left == 0 && out_left == 0;
}

} // namespace

bool editor_utf8() noexcept
{
    if (std::setlocale(LC_CTYPE, "") == nullptr)
        return false;
    const char* set = ::nl_langinfo(CODESET);
    return set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

unsigned system_code_page() noexcept
{
    return 0;
}

// Each byte alone, and its character alone back, so that a converter that
// fails on one says which; without //TRANSLIT, no character is ever given
// a look-alike's byte.
bool code_page_characters(unsigned number, char32_t (&characters)[256]) noexcept
{
    char name[16];
    std::snprintf(name, sizeof name, "CP%u", number);
    const iconv_t to_unicode = ::iconv_open("UTF-32BE", name);
    const iconv_t from_unicode = ::iconv_open(name, "UTF-32BE");
    bool whole = to_unicode != reinterpret_cast<iconv_t>(-1) && from_unicode != reinterpret_cast<iconv_t>(-1);
    for (unsigned b = 0; whole && b < 256; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        unsigned char wide[4], back = 0;
        whole = converted(to_unicode, &byte, 1, wide, sizeof wide) &&
                converted(from_unicode, wide, sizeof wide, &back, 1) && back == byte;
        characters[b] = static_cast<char32_t>(wide[0]) << 24 | static_cast<char32_t>(wide[1]) << 16 |
                        static_cast<char32_t>(wide[2]) << 8 | wide[3];
    }
    if (to_unicode != reinterpret_cast<iconv_t>(-1))
        ::iconv_close(to_unicode);
    if (from_unicode != reinterpret_cast<iconv_t>(-1))
        ::iconv_close(from_unicode);
    return whole;
}

} // namespace host
