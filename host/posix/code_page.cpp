// The code page converter over iconv(3).
#include "host/code_page.hpp"
#include "host/environment.hpp"

#include <cerrno>
#include <clocale>
#include <initializer_list>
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

namespace {

// The name of a set as the locale gives it, letters only and in lower
// case, matches the same: "UTF-8", "utf8" and "UTF8" are one set.
bool named(const char* set, const char* letters) noexcept
{
    for (; *set != '\0'; ++set) {
        if (*set == '-' || *set == '_')
            continue;
        const char c = *set >= 'A' && *set <= 'Z' ? static_cast<char>(*set - 'A' + 'a') : *set;
        if (c != *letters++)
            return false;
    }
    return *letters == '\0';
}

// The C locale's set, ASCII, shows the record's bytes as they are.
const char* as_editor_set(const char* set) noexcept
{
    if (set == nullptr || *set == '\0' || named(set, "ansix3.41968") || named(set, "ascii") ||
        named(set, "usascii"))
        return nullptr;
    return named(set, "utf8") ? "UTF-8" : set;
}

} // namespace

// The name the environment gives the locale of characters is the first
// of LC_ALL, LC_CTYPE and LANG that is set, as setlocale takes it.  The
// process's own locale is only borrowed for the look: it is the C locale
// again afterwards, as every other call here expects.
const char* editor_charset() noexcept
{
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        static char set[64];
        const char* named = ::nl_langinfo(CODESET);
        const bool fits = std::strlen(named) < sizeof set;
        if (fits)
            std::strcpy(set, named);
        std::setlocale(LC_CTYPE, "C");
        return fits ? as_editor_set(set) : nullptr;
    }
    const char* name = nullptr;
    for (const char* locale : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (name == nullptr)
            name = variable(locale);
    }
    const char* dot = name != nullptr ? std::strchr(name, '.') : nullptr;
    if (dot == nullptr)
        return nullptr;
    static char set[64];
    const std::size_t n = std::strcspn(dot + 1, "@");
    if (n >= sizeof set)
        return nullptr;
    std::memcpy(set, dot + 1, n);
    set[n] = '\0';
    return as_editor_set(set);
}

bool converts_letters() noexcept
{
    return true;
}

bool text_mark() noexcept
{
    return false;
}

// Each byte alone: a byte that begins a longer sequence (EINVAL) shows a
// set of more than one byte a character.
bool charset_characters(const char* name, char32_t (&characters)[256]) noexcept
{
    const iconv_t to_unicode = ::iconv_open("UTF-32BE", name);
    if (to_unicode == reinterpret_cast<iconv_t>(-1))
        return false;
    bool single = true;
    for (unsigned b = 0; single && b < 256; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        unsigned char wide[4] = {};
        ::iconv(to_unicode, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(reinterpret_cast<const char*>(&byte));
        char* out = reinterpret_cast<char*>(wide);
        std::size_t in_left = 1, out_left = sizeof wide;
        const bool whole = ::iconv(to_unicode, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1);
        single = whole || errno != EINVAL;
        characters[b] = whole && in_left == 0 && out_left == 0
                            ? static_cast<char32_t>(wide[0]) << 24 | static_cast<char32_t>(wide[1]) << 16 |
                                  static_cast<char32_t>(wide[2]) << 8 | wide[3]
                            : no_character;
    }
    ::iconv_close(to_unicode);
    return single;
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
        unsigned char wide[4] = {}, back = 0;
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
