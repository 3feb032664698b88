// A record as the repository keeps it and back, in this process: exact
// both ways over every byte a field may hold and over real records, and
// refused, with the line that shows why, where no text or no record could
// come back the same.
#include "filter/texts.hpp"

#include "cases.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using filter::bytes;
using filter::refusal;

const edit::code_page* page_437()
{
    static edit::code_page letters;
    static const bool loaded = letters.load(437);
    return loaded ? &letters : nullptr;
}

std::string as_string(const bytes& b)
{
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

const unsigned char* data_of(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::string refused(refusal::kind how, unsigned long line)
{
    return "refused: " + std::to_string(static_cast<int>(how)) + " " + std::to_string(line);
}

using conversion = bool (*)(const unsigned char*, std::size_t, const edit::code_page*, bytes&, refusal&) noexcept;

// What convert makes of given, or "refused: kind line".
std::string converted(conversion convert, const std::string& given, const edit::code_page* letters)
{
    bytes made;
    refusal why;
    return convert(data_of(given), given.size(), letters, made, why) ? as_string(made) : refused(why.how, why.line);
}

// The text of record, and the record of text.
std::string cleaned(const std::string& record, const edit::code_page* letters)
{
    return converted(filter::clean, record, letters);
}

std::string smudged(const std::string& text, const edit::code_page* letters)
{
    return converted(filter::smudge, text, letters);
}

// Every byte a field may hold, each in a field of its own and all in one,
// comes back from its text, in code page 437 and as the record's bytes;
// and the text comes back from its record.
TEST(Texts, EveryByteAFieldMayHoldComesBack)
{
    ASSERT_NE(page_437(), nullptr);
    std::string each, all;
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == '\n' || b == 0x1a || b == 0xfe)
            continue;
        each += std::string(1, static_cast<char>(b)) + "\xfe";
        all += static_cast<char>(b);
    }
    for (const edit::code_page* letters : {page_437(), static_cast<const edit::code_page*>(nullptr)}) {
        SCOPED_TRACE(letters != nullptr ? "437" : "none");
        for (const std::string& record : {each, all, std::string(), std::string("\xfe\xfe"), each + all}) {
            const std::string text = cleaned(record, letters);
            ASSERT_EQ(text.rfind("refused", 0), std::string::npos) << text;
            EXPECT_EQ(smudged(text, letters), record);
            EXPECT_EQ(cleaned(smudged(text, letters), letters), text);
        }
    }
    EXPECT_EQ(cleaned("A\xfe" "B\xfd" "C\xff", page_437()), "A\nB\xc2\xb2" "C\xc2\xa0\n") << "the marks as their letters";
    EXPECT_EQ(cleaned("", page_437()), "\n");
    EXPECT_EQ(cleaned("A\xfe", nullptr), "A\n\n");
}

// What a text keeps out, and a text that no record gives: each refused
// with the field or the line that holds it.
struct refusal_case {
    const char* name;
    std::string given;
    bool cleaning; // the record to its text; else the text to its record
    bool letters;  // in code page 437; else the record's bytes
    refusal::kind how;
    unsigned long line;
};

CASE_TABLE(Refused, refusal_case);

TEST_P(Refused, WithTheLineThatShowsWhy)
{
    const refusal_case& c = GetParam();
    const edit::code_page* letters = c.letters ? page_437() : nullptr;
    EXPECT_EQ(c.cleaning ? cleaned(c.given, letters) : smudged(c.given, letters), refused(c.how, c.line));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        refusal_case{"RecordWithCR", "A\xfe" "B\rC", true, true, refusal::kind::kept_out, 2},
        refusal_case{"RecordWithLF", "A\nB", true, false, refusal::kind::kept_out, 1},
        refusal_case{"RecordWithCtrlZ", "A\xfe\xfe\x1a", true, true, refusal::kind::kept_out, 3},
        refusal_case{"TextWithCRLF", "A\r\nB\n", false, true, refusal::kind::cr, 1},
        refusal_case{"TextWithLoneCR", "A\nB\rC\n", false, false, refusal::kind::cr, 2},
        refusal_case{"TextWithCtrlZ", "A\n\x1a\n", false, true, refusal::kind::eof_mark, 2},
        refusal_case{"TextWithoutLastLineEnd", "A\nB", false, true, refusal::kind::no_line_end, 0},
        refusal_case{"EmptyText", "", false, false, refusal::kind::no_line_end, 0},
        refusal_case{"ByteOrderMark", "\xef\xbb\xbf" "A\n", false, true, refusal::kind::byte_order_mark, 1},
        refusal_case{"CharacterWithoutAByte", "A\nB\xe2\x98\x83\n", false, true, refusal::kind::no_byte, 2},
        refusal_case{"FieldMarksCharacter", "A\xe2\x96\xa0" "B\n", false, true, refusal::kind::field_mark, 1},
        refusal_case{"FieldMarksByte", "A\xfe" "B\n", false, false, refusal::kind::field_mark, 1},
        refusal_case{"NotUTF8", "A\n\xc3(\n", false, true, refusal::kind::not_utf8, 2},
        refusal_case{"OverlongForm", "\xc1\x81\n", false, true, refusal::kind::not_utf8, 1},
        refusal_case{"CutShortAtTheEnd", "A\xc3\n", false, true, refusal::kind::not_utf8, 1}),
    testing_support::case_name);

// The records of a real database that a text keeps come back from it, each
// byte for byte; the others are refused.  Where the records are not at
// hand, the test says so.
TEST(Texts, RealRecordsComeBack)
{
    const std::filesystem::path corpus = std::filesystem::path(FMCONVERT_SOURCE_DIR) / ".." / "shared" / "corpus" / "xdemo";
    if (!std::filesystem::exists(corpus))
        GTEST_SKIP() << "not run: no records at " << corpus;
    ASSERT_NE(page_437(), nullptr);
    int kept = 0, refused_records = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() != ".rec")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool keepable = record.find_first_of(std::string("\r\n\x1a", 3)) == std::string::npos;
        for (const edit::code_page* letters : {page_437(), static_cast<const edit::code_page*>(nullptr)}) {
            const std::string text = cleaned(record, letters);
            if (!keepable) {
                EXPECT_EQ(text.rfind("refused: 1 ", 0), 0u) << entry.path();
                continue;
            }
            EXPECT_EQ(smudged(text, letters), record) << entry.path();
        }
        ++(keepable ? kept : refused_records);
    }
    EXPECT_GT(kept, 500);
    EXPECT_GT(refused_records, 0);
}

} // namespace
