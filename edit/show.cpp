#include "edit/show.hpp"

#include "convert/copy.hpp"

#include "edit/message.hpp"
#include "edit/say.hpp"
#include "host/records.hpp"
#include "textstream/filebuf.hpp"

#include <cstring>

namespace edit {

namespace {

using convert::FIELD_MARK;

// The text as git reads it, on standard output, a block at a time: its
// bytes as they are, each line ended by LF alone on every host, so that
// git shows no CR at the end of a line.
class shown_text {
public:
    shown_text() noexcept : out_(host::std_output()) {}
    ~shown_text() { out_.release(); }
    shown_text(const shown_text&) = delete;
    shown_text& operator=(const shown_text&) = delete;

    void put(unsigned char b) noexcept
    {
        if (n_ == sizeof block_)
            flush();
        block_[n_++] = b;
    }
    void put(const char* s) noexcept
    {
        while (*s != '\0')
            put(static_cast<unsigned char>(*s++));
    }
    bool flush() noexcept
    {
        failed_ = failed_ || (n_ > 0 && host::write(out_, block_, n_) != static_cast<long>(n_));
        n_ = 0;
        return !failed_;
    }

private:
    host::file out_;
    unsigned char block_[textstream::filebuf::block];
    std::size_t n_ = 0;
    bool failed_ = false;
};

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

void show_byte(shown_text& out, unsigned char b, const code_page* letters, bool pictures) noexcept
{
    if (const char* shown = visible(b, pictures)) {
        out.put(shown);
        return;
    }
    if (b == FIELD_MARK) {
        out.put(textstream::LF);
        return;
    }
    if (letters == nullptr) {
        out.put(b);
        return;
    }
    unsigned char bytes[4];
    const std::size_t n = letters->character_of(b, bytes);
    for (std::size_t i = 0; i < n; ++i)
        out.put(bytes[i]);
    if (n == 0) {
        message hex;
        hex << "^<";
        hex.number(b, 16, 2) << ">";
        out.put(hex.text);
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
    shown_text out;
    unsigned char block[textstream::filebuf::block];
    for (long got; (got = host::read(f, block, sizeof block)) != 0;) {
        if (got < 0) {
            say_line({"Cannot read record file ", record, ""});
            return 255;
        }
        for (long i = 0; i < got; ++i)
            show_byte(out, block[i], letters, pictures);
    }
    out.put(textstream::LF);
    if (!out.flush()) {
        say_line({"Cannot write the text of record file ", record, " to standard output"});
        return 255;
    }
    return 0;
}

} // namespace edit
