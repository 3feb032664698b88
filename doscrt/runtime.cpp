// What the C++ code of a .COM program needs from a C runtime: the start of
// the process, its arguments, the exit handlers and the few memory
// functions that the compiler and the code call.
#include "doscrt/dos.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <cstdlib>

extern "C" {

int main(int argc, char** argv);
[[noreturn]] void dos_start();
void dos_break();
void dos_critical();

// How a Ctrl-C is taken (0: it ends the program; 1: noted),
// and whether one was noted.
volatile unsigned char dos_breaks = 0;
volatile unsigned char dos_break_seen = 0;

// The last critical error, as the handler found it, and whether one came.
volatile unsigned char dos_critical_seen = 0;
volatile unsigned char dos_critical_kind = 0;
volatile unsigned char dos_critical_drive = 0;
volatile unsigned char dos_critical_error = 0;

extern void (*__init_array_start[])();
extern void (*__init_array_end[])();

void* __dso_handle = nullptr;

}

namespace {

// Exit handlers, run last registered first; the program registers the
// destructors of its few objects of static storage.
// A handler of either kind that exit runs: one given an argument
// (destructors of static objects), or a plain one (atexit's).
struct handler {
    void (*call)(void*);
    void* arg;
    void (*plain)();
};
handler handlers[8];
int handler_count = 0;

// Arguments split from the command tail; DOS keeps at most 126 characters
// of it, and has no quoting.
char tail[128];
char program_name[80];
char* args[66];

using dos::far_byte;

// The program's own name follows the strings of the environment, after
// their closing empty string and a count word.
void find_program_name()
{
    const unsigned env = dos::prefix_word(0x2c);
    if (env == 0)
        return;
    unsigned at = 0;
    while (at < 0x8000 && (far_byte(env, at) != 0 || far_byte(env, at + 1) != 0))
        ++at;
    at += 4;
    for (std::size_t i = 0; i + 1 < sizeof program_name; ++i, ++at) {
        program_name[i] = static_cast<char>(far_byte(env, at));
        if (program_name[i] == 0)
            break;
    }
}

int split_arguments()
{
    // The tail lies at offset 0x80 of the program's prefix: a count, then
    // the characters, ended by a CR.
    const volatile unsigned char* at = __psp + 0x80;
    std::size_t length = at[0];
    if (length > 126)
        length = 126;
    for (std::size_t i = 0; i < length && at[1 + i] != '\r'; ++i)
        tail[i] = static_cast<char>(at[1 + i]);
    int argc = 0;
    args[argc++] = program_name;
    char* p = tail;
    while (*p != 0 && argc < 65) {
        while (*p == ' ' || *p == '\t')
            *p++ = 0;
        if (*p == 0)
            break;
        args[argc++] = p;
        while (*p != 0 && *p != ' ' && *p != '\t')
            ++p;
    }
    args[argc] = nullptr;
    return argc;
}

void point_at(unsigned number, void (*handler)())
{
    dos::set_vector(number, dos::own_segment(), dos::address(reinterpret_cast<const void*>(handler)));
}

} // namespace

// The prefix keeps the vectors of INT 22h, 23h and 24h as they were when
// this program was started, each as offset and segment, from 0Ah on.
void dos::parent_handlers() noexcept
{
    for (unsigned number : {0x23u, 0x24u}) {
        const unsigned at = 0x0a + 4 * (number - 0x22);
        dos::set_vector(number, prefix_word(at + 2), prefix_word(at));
    }
}

void dos::own_handlers() noexcept
{
    point_at(0x23, dos_break);
    point_at(0x24, dos_critical);
}

extern "C" {

// DOS restores both vectors from the program's own prefix when it ends.
void dos_start()
{
    dos::own_handlers();
    for (auto** init = __init_array_start; init != __init_array_end; ++init)
        (*init)();
    find_program_name();
    const int argc = split_arguments();
    std::exit(main(argc, args));
}

int __cxa_atexit(void (*call)(void*), void* arg, void*)
{
    if (handler_count == sizeof handlers / sizeof handlers[0])
        return -1;
    handlers[handler_count++] = {call, arg, nullptr};
    return 0;
}

int atexit(void (*call)()) noexcept
{
    if (handler_count == sizeof handlers / sizeof handlers[0])
        return -1;
    handlers[handler_count++] = {nullptr, nullptr, call};
    return 0;
}

void exit(int status) noexcept
{
    while (handler_count > 0) {
        const handler h = handlers[--handler_count];
        if (h.plain != nullptr)
            h.plain();
        else
            h.call(h.arg);
    }
    _Exit(status);
}

void _Exit(int status) noexcept
{
    dos::registers r;
    r.ax = 0x4c00u | (static_cast<unsigned>(status) & 0xffu);
    dos::int21(r);
    __builtin_unreachable();
}

namespace {

// The pool that memory is taken from, in the zeroed data, and how much of
// it is taken: each block between two words that give its size, the first
// marked once the block is given back.
unsigned char pool[2048];
std::size_t used = 0;
constexpr std::size_t given_back = 0x80000000u;

std::size_t& word_at(std::size_t at) noexcept
{
    return *reinterpret_cast<std::size_t*>(pool + at);
}

} // namespace

// Memory is taken from the pool a block after another, and comes back to
// it only from its end: a block given back is returned once every block
// taken after it is given back too, as the names of one record after
// another are.
void* malloc(std::size_t n) noexcept
{
    n = (n + 3) & ~static_cast<std::size_t>(3);
    if (n > sizeof pool - used || sizeof pool - used - n < 2 * sizeof(std::size_t))
        return nullptr;
    word_at(used) = n;
    word_at(used + sizeof(std::size_t) + n) = n;
    void* p = pool + used + sizeof(std::size_t);
    used += n + 2 * sizeof(std::size_t);
    return p;
}

void free(void* p) noexcept
{
    if (p == nullptr)
        return;
    word_at(static_cast<std::size_t>(static_cast<unsigned char*>(p) - pool) - sizeof(std::size_t)) |= given_back;
    while (used > 0) {
        const std::size_t n = word_at(used - sizeof(std::size_t));
        const std::size_t start = used - n - 2 * sizeof(std::size_t);
        if ((word_at(start) & given_back) == 0)
            break;
        used = start;
    }
}

// The string functions are written with the string instructions, so that
// the compiler cannot turn them into calls to themselves; memcpy moves four
// bytes a step, then the one to three left.
void* memcpy(void* dst, const void* src, std::size_t n) noexcept
{
    void* d = dst;
    std::size_t words = n / 4, rest = n % 4;
    asm volatile("rep movsl" : "+D"(d), "+S"(src), "+c"(words) : : "memory");
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(rest) : : "memory");
    return dst;
}

void* memmove(void* dst, const void* src, std::size_t n) noexcept
{
    if (dst <= src || static_cast<char*>(dst) >= static_cast<const char*>(src) + n)
        return memcpy(dst, src, n);
    void* d = static_cast<char*>(dst) + n - 1;
    const void* s = static_cast<const char*>(src) + n - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return dst;
}

void* memset(void* dst, int c, std::size_t n) noexcept
{
    void* d = dst;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dst;
}

void* memchr(const void* p, int c, std::size_t n) noexcept
{
    if (n == 0)
        return nullptr;
    const void* at = p;
    asm volatile("repne scasb" : "+D"(at), "+c"(n) : "a"(c) : "memory", "cc");
    const auto* last = static_cast<const unsigned char*>(at) - 1;
    return *last == static_cast<unsigned char>(c) ? const_cast<unsigned char*>(last) : nullptr;
}

int memcmp(const void* a, const void* b, std::size_t n) noexcept
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (; n != 0; --n, ++x, ++y) {
        if (*x != *y)
            return *x - *y;
    }
    return 0;
}

int strcmp(const char* a, const char* b) noexcept
{
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

char* strcpy(char* dst, const char* src) noexcept
{
    char* d = dst;
    while ((*d++ = *src++) != '\0') {
    }
    return dst;
}

char* strchr(const char* s, int c) noexcept
{
    for (;; ++s) {
        if (*s == static_cast<char>(c))
            return const_cast<char*>(s);
        if (*s == '\0')
            return nullptr;
    }
}

char* strrchr(const char* s, int c) noexcept
{
    const char* found = nullptr;
    for (;; ++s) {
        if (*s == static_cast<char>(c))
            found = s;
        if (*s == '\0')
            return const_cast<char*>(found);
    }
}

std::size_t strlen(const char* s) noexcept
{
    const char* p = s;
    while (*p != 0)
        ++p;
    return static_cast<std::size_t>(p - s);
}

} // extern "C"
