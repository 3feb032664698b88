#include "edit/show.hpp"

#include "convert/copy.hpp"

#include "edit/message.hpp"
#include "edit/say.hpp"
#include "host/records.hpp"
#include "textstream/console.hpp"
#include "textstream/filebuf.hpp"

#include <cstring>

namespace edit {

namespace {

using textstream::cout;

using convert::FIELD_MARK;

// How a byte that no text line holds is shown: as its control picture,
// where the text is UTF-8, else as an escape.
const char* visible(unsigned char b, bool pictures) noexcept
{
    if (b == textstream::CR)
        return pictures ? "\xe2\x90\x8d" : "^M";
    if (b == textstream::LF)
        return pictures ? "\xe2\x90\x8a" : "^J";
    if (b == textstream::EOF_MARK)
        return pictures ? "\xe2\x90\x9a" : "^Z";
    if (b == '^' && !pictures)
        return "^^";
    return nullptr;
}

void show_byte(unsigned char b, const code_page* letters, bool pictures) noexcept
{
    if (const char* shown = visible(b, pictures)) {
        cout << shown;
        return;
    }
    if (b == FIELD_MARK) {
        cout.put(static_cast<char>(textstream::LF));
        return;
    }
    if (letters == nullptr) {
        cout.put(static_cast<char>(b));
        return;
    }
    unsigned char bytes[4];
    const std::size_t n = letters->character_of(b, bytes);
    for (std::size_t i = 0; i < n; ++i)
        cout.put(static_cast<char>(bytes[i]));
    if (n == 0) {
        message hex;
        hex << "^<";
        hex.number(b, 16, 2) << ">";
        cout << hex.text;
    }
}

} // namespace

int show_text(const char* record, const code_page* letters, const char* charset) noexcept
{
    const bool pictures = letters != nullptr && charset != nullptr && std::strcmp(charset, "UTF-8") == 0;
    const host::file f = host::open_record(record);
    if (host::is_folder(record)) {
        say_line({"Record file ", record, " is a folder"});
        return 255;
    }
    if (!f.is_open()) {
        say_line({"Cannot open record file ", record, " for input"});
        return 255;
    }
    if (!host::is_disk_file(f)) {
        say_line({"Record file ", record, " is not a disk file"});
        return 255;
    }
    unsigned char block[textstream::filebuf::block];
    for (long got; (got = host::read(f, block, sizeof block)) != 0;) {
        if (got < 0) {
            say_line({"Cannot read record file ", record, ""});
            return 255;
        }
        for (long i = 0; i < got; ++i)
            show_byte(block[i], letters, pictures);
    }
    cout.put(static_cast<char>(textstream::LF));
    cout.flush();
    if (!cout) {
        say_line({"Cannot write the text of record file ", record, " to standard output"});
        return 255;
    }
    return 0;
}

} // namespace edit
