#include "host/windows/console_text.hpp"

namespace host::win32 {

namespace {

// The tails of the two standard channels, each kept with its handle.
struct channel {
    HANDLE handle = nullptr;
    utf8_tail tail;
};

channel channels[2];

utf8_tail* tail_for(HANDLE h) noexcept
{
    for (channel& c : channels) {
        if (c.handle == h)
            return &c.tail;
    }
    for (channel& c : channels) {
        if (c.handle == nullptr) {
            c.handle = h;
            return &c.tail;
        }
    }
    return nullptr;
}

bool write_wide(HANDLE h, const unsigned char* p, std::size_t n) noexcept
{
    wchar_t wide[1024];
    const char* text = reinterpret_cast<const char*>(p);
    while (n != 0) {
        // At most 512 bytes a piece, cut before an unfinished character, so
        // that each piece converts to at most 512 UTF-16 units.
        std::size_t piece = n < 512 ? n : 512;
        if (piece < n)
            piece -= unfinished(p, piece);
        const int w = ::MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(piece), wide, 1024);
        DWORD done = 0;
        if (w <= 0 || ::WriteConsoleW(h, wide, static_cast<DWORD>(w), &done, nullptr) == 0 ||
            done != static_cast<DWORD>(w))
            return false;
        text += piece;
        p += piece;
        n -= piece;
    }
    return true;
}

} // namespace

// One call, made for every write.
bool is_console(HANDLE h) noexcept
{
    DWORD mode;
    return ::GetConsoleMode(h, &mode) != 0;
}

std::size_t unfinished(const unsigned char* p, std::size_t n) noexcept
{
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char c = p[n - back];
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return len > back ? back : 0;
    }
    return 0;
}

// A handle beyond the two standard channels writes what it is given as it
// is given.
long write_console(HANDLE h, const unsigned char* p, std::size_t n) noexcept
{
    auto put = [h](const unsigned char* bytes, std::size_t count) { return write_wide(h, bytes, count); };
    utf8_tail* tail = tail_for(h);
    const bool ok = tail != nullptr ? tail->pass(p, n, put) : put(p, n);
    return ok ? static_cast<long>(n) : -1;
}

} // namespace host::win32
