// The conversion run shared by both programs: copy one file to another,
// putting one byte value in place of another, through the text-mode streams.
#pragma once

#include "textstream/fstream.hpp"

namespace convert {

constexpr unsigned char FIELD_MARK = 0xFE;
constexpr unsigned char LF = 0x0A;

// The texts that name a program to its user.
struct program {
    const char* usage;       // the command line, after "Usage:"
    const char* description; // what the program does, in one line
    const char* completed;   // the message of a run that reached its end
};

// Each of these ends the process with status 255 when it fails.
void check_arguments(int argc, const program& p) noexcept;
void open_files(textstream::ifstream& source, textstream::ofstream& dest, char** argv) noexcept;
int finish(textstream::ifstream& source, textstream::ofstream& dest, char** argv, const program& p) noexcept;

// What each byte becomes: itself, but for the one looked for.  A lookup
// costs the loop one load, where a compare and a conditional move cost two.
template <unsigned char Look, unsigned char Put>
struct swap_table {
    unsigned char to[256];
    constexpr swap_table() noexcept : to()
    {
        for (int b = 0; b < 256; ++b)
            to[b] = static_cast<unsigned char>(b == Look ? Put : b);
    }
};

template <unsigned char Look, unsigned char Put>
inline constexpr swap_table<Look, Put> swapped{};

// The destination's state is tested before every read, so that no byte is
// read once a write has failed.  The bytes are known when the program is
// built, which lets the compiler fold the swap into the loop, and the loop
// works through a reader and a writer, which keep the buffer pointers in
// registers.
template <unsigned char Look, unsigned char Put>
void copy(textstream::ifstream& source, textstream::ofstream& dest) noexcept
{
    textstream::reader in(source);
    textstream::writer out(dest);
    bool writing = static_cast<bool>(dest);
    unsigned char ch = 0;
    while (writing && in.get(ch))
        writing = out.put(swapped<Look, Put>.to[ch]);
}

// The whole run of a program, from its command line to its exit status.
template <unsigned char Look, unsigned char Put>
int run(int argc, char** argv, const program& p) noexcept
{
    check_arguments(argc, p);
    textstream::ifstream source;
    textstream::ofstream dest;
    open_files(source, dest, argv);
    copy<Look, Put>(source, dest);
    return finish(source, dest, argv, p);
}

} // namespace convert
