/*
 * Converts names between UTF-8 and UTF-16 and reshapes long ones so that Win32 calls accept them.
 * A wide_name widens its text, asks the system for the size of the full path, and keeps either the
 * plain text or a rewritten full path. full_name builds on a temporary wide_name and returns a
 * separate allocation, since that object frees its own. Failures come back as nullptr.
 */
#include "host/windows/wide_names.hpp"

#include <cstdlib>
#include <cwchar>

namespace host::win32 {

wchar_t* widen(const char* utf8) noexcept
{
    // The length -1 makes n count the terminator too, so the second call also ends the buffer;
    // malformed text gives 0.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    auto* w = n <= 0 ? nullptr : static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(wchar_t)));
    if (w != nullptr)
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, w, n);
    return w;
}

std::size_t to_utf8(const wchar_t* w, char* out) noexcept
{
    std::size_t n = 0;
    auto put = [&](unsigned v) {
        if (out != nullptr)
            out[n] = static_cast<char>(v);
        ++n;
    };
    for (; *w != 0; ++w) {
        unsigned c = static_cast<unsigned>(*w);
        // Reading w[1] stays in bounds because *w is not the terminator. D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600, four bytes.
        if (c >= 0xD800 && c < 0xDC00 && w[1] >= 0xDC00 && w[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned>(w[1]) - 0xDC00);
            ++w;
        }
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | c >> 6);
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | c >> 12);
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | c >> 18);
            put(0x80 | (c >> 12 & 0x3F));
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    put(0);
    return n;
}

const char* narrow(const wchar_t* w) noexcept
{
    auto* s = static_cast<char*>(std::malloc(to_utf8(w, nullptr)));
    if (s != nullptr)
        to_utf8(w, s);
    return s;
}

wide_name::wide_name(const char* utf8) noexcept
{
    wchar_t* plain = widen(utf8);
    const std::size_t length = plain == nullptr ? 0 : std::wcslen(plain);
    if (length == 0 || length > longest) {
        std::free(plain);
        return;
    }
    const auto n = static_cast<DWORD>(length + 1);
    const DWORD full = is_whole(plain) ? 0 : ::GetFullPathNameW(plain, 0, nullptr, nullptr);
    // Here full counts the terminator; 0 means a whole name or a failed call, and the text is kept
    // as given. A 10-unit name in a 240-unit folder has n = 11 but full = 252, over the 248 that
    // fits allows, so it is rewritten.
    if (full == 0 || (fits(n) && fits(full))) {
        name_ = plain;
        return;
    }
    // Room for the \\?\UNC\ that a long name may need in front.
    constexpr DWORD extra = 8;
    auto* longer = static_cast<wchar_t*>(std::malloc((full + extra) * sizeof(wchar_t)));
    const DWORD got = longer == nullptr ? 0 : ::GetFullPathNameW(plain, full, longer + extra, nullptr);
    std::free(plain);
    // Success returns the length without the terminator, hence below full; a larger result means
    // the path outgrew the buffer between the two calls.
    if (got == 0 || got >= full) {
        std::free(longer);
        return;
    }
    wchar_t* whole = longer + extra;
    if (!is_whole(whole) && !fits(got + 1)) {
        const bool unc = whole[0] == L'\\' && whole[1] == L'\\';
        const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
        const std::size_t plen = std::wcslen(prefix);
        // \\server becomes \\?\UNC\server: the prefix takes one backslash.
        whole -= plen - (unc ? 1 : 0);
        std::wmemcpy(whole, prefix, plen);
    }
    if (std::wcslen(whole) > longest) {
        std::free(longer);
        return;
    }
    // The destructor frees name_, so the text must begin where the allocation does; the ranges can
    // overlap.
    std::wmemmove(longer, whole, std::wcslen(whole) + 1);
    name_ = longer;
}

wchar_t* full_name(const char* utf8) noexcept
{
    wide_name w(utf8);
    if (w.get() == nullptr)
        return nullptr;
    const DWORD n = wide_name::is_whole(w.get()) ? 0 : ::GetFullPathNameW(w.get(), 0, nullptr, nullptr);
    const std::size_t length = n != 0 ? n : std::wcslen(w.get()) + 1;
    auto* whole = static_cast<wchar_t*>(std::malloc(length * sizeof(wchar_t)));
    if (whole == nullptr)
        return nullptr;
    if (n == 0) {
        std::wmemcpy(whole, w.get(), length);
    } else if (::GetFullPathNameW(w.get(), n, whole, nullptr) >= n) {
        std::free(whole);
        return nullptr;
    }
    return whole;
}

} // namespace host::win32
