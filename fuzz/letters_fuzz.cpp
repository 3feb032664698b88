// The letters of a code page against iconv itself: the first byte of the
// input picks the code page, whether the record held a record mark and
// the editor's character set, the rest is both a text in that set, joined
// into a record, and a record, shown as a text and joined back.  A text
// joins into what iconv makes of it, after the text rules, a byte order
// mark in front of UTF-8 left out and one final line end, or is refused
// where iconv refuses it, where iconv gives the field mark 0xFE for a
// character (only a line end may stand for one) and where it gives the
// record mark 0xFF and the record held none.  A record without CR, LF or
// Ctrl-Z is shown where iconv can convert it, and comes back byte for
// byte.
#include "edit/letters.hpp"

#include "fuzz_files.hpp"

#include <iconv.h>

namespace {

using edit::supported;
// The editor's character sets: UTF-8, and sets of one byte a character.
constexpr const char* sets[] = {"UTF-8", "ISO-8859-1", "ISO-8859-7", "KOI8-R"};

// iconv's conversion of all of in, or false where it refuses a byte.
bool iconv_all(const char* to, const char* from, const std::string& in, std::string& out)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        std::abort();
    char* p = const_cast<char*>(in.data());
    std::size_t left = in.size();
    out.assign(in.size() * 4 + 4, '\0');
    char* q = &out[0];
    std::size_t room = out.size();
    const bool whole = ::iconv(cd, &p, &left, &q, &room) != static_cast<std::size_t>(-1) && left == 0;
    out.resize(out.size() - room);
    ::iconv_close(cd);
    return whole;
}

edit::taken join(const edit::code_page& page, const std::string& text, std::string& record, bool record_marks)
{
    const std::string in = fuzz_files::folder() + "/in", out = fuzz_files::folder() + "/out";
    fuzz_files::write_all(in, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ::unlink(out.c_str());
    textstream::ifstream source;
    textstream::ofstream dest;
    source.open(in.c_str());
    dest.open(out.c_str());
    const edit::taken t = page.join(source, dest, record_marks);
    if (source.bad() || !dest)
        fuzz_files::mismatch("the join reports a failure");
    source.close();
    dest.close();
    record = fuzz_files::read_all(out);
    return t;
}

// The record shown as a text in text; false when the show stopped at a
// byte whose character the editor's set lacks.
bool show(const edit::code_page& page, const std::string& record, std::string& text)
{
    const std::string in = fuzz_files::folder() + "/src", out = fuzz_files::folder() + "/dst";
    fuzz_files::write_all(in, reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
    textstream::ifstream source;
    textstream::ofstream dest;
    source.open(in.c_str());
    dest.open(out.c_str());
    const bool whole = page.show(source, dest).how == edit::taken::kind::whole;
    if (source.bad() || !dest)
        fuzz_files::mismatch("the show reports a failure");
    source.close();
    dest.close();
    text = fuzz_files::read_all(out);
    return whole;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    constexpr std::size_t page_count = sizeof supported / sizeof supported[0];
    constexpr std::size_t set_count = sizeof sets / sizeof sets[0];
    const std::size_t which = data[0] % page_count;
    const bool record_marks = data[0] / page_count % 2 == 1;
    const std::size_t set_index = data[0] / page_count / 2 % set_count;
    const char* set = sets[set_index];
    const bool utf8 = set_index == 0;
    static edit::code_page loaded[page_count][set_count];
    static bool tried[page_count][set_count];
    edit::code_page& page = loaded[which][set_index];
    if (!tried[which][set_index]) {
        tried[which][set_index] = true;
        if (!page.load(supported[which]))
            fuzz_files::mismatch("the code page does not load");
        if (!utf8 && !page.in_charset(set))
            fuzz_files::mismatch("the editor's character set does not load");
    }
    const std::string name = "CP" + std::to_string(supported[which]);
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    // The text, as the text rules give it to the join.
    std::string text;
    for (char c : input) {
        if (c == '\x1a')
            break;
        if (c != '\r')
            text += c;
    }
    if (utf8 && text.compare(0, 3, "\xef\xbb\xbf") == 0)
        text.erase(0, 3);
    std::string expected;
    bool converts = iconv_all(name.c_str(), set, text, expected);
    converts = converts && expected.find('\xfe') == std::string::npos &&
               (record_marks || expected.find('\xff') == std::string::npos);
    if (!expected.empty() && expected.back() == '\n')
        expected.pop_back();
    for (char& c : expected) {
        if (c == '\n')
            c = '\xfe';
    }
    std::string joined;
    const edit::taken t = join(page, input, joined, record_marks);
    if (converts != (t.how == edit::taken::kind::whole))
        fuzz_files::mismatch("the join refuses other texts than iconv does");
    if (converts && joined != expected)
        fuzz_files::mismatch("the join gives other bytes than iconv does");

    // The input as a record, without the bytes its text cannot keep.
    std::string record;
    for (char c : input) {
        if (c != '\r' && c != '\n' && c != '\x1a')
            record += c;
    }
    std::string shown;
    const bool whole = show(page, record, shown);
    std::string expected_text;
    bool shows = true;
    for (std::size_t at = 0;;) {
        const std::size_t mark = record.find('\xfe', at);
        std::string piece;
        shows = iconv_all(set, name.c_str(), record.substr(at, mark - at), piece) && shows;
        expected_text += piece;
        if (mark == std::string::npos)
            break;
        expected_text += "\r\n";
        at = mark + 1;
    }
    if (utf8 && !shows)
        fuzz_files::mismatch("iconv refuses a byte of the code page");
    if (whole != shows)
        fuzz_files::mismatch("the show refuses other records than iconv does");
    if (!whole)
        return 0;
    if (shown != expected_text)
        fuzz_files::mismatch("the text shows other characters than iconv gives");
    std::string back;
    if (join(page, shown + "\r\n", back, true).how != edit::taken::kind::whole || back != record)
        fuzz_files::mismatch("a record shown and joined again is not the same");
    return 0;
}
