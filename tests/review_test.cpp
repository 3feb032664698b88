// The review of an edited text, as a table: what its scan found against
// what the scan of the text as shown found and what the record held, the
// text in the record's bytes or converted; and the words for a converted
// text that stopped its join.
#include "edit/review.hpp"

#include "cases.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using edit::findings;
using edit::record_held;

// The base of the other builders: default findings with empty cleared, as for a text that holds
// something. A row then sets only what it is about, and with(&findings::empty) sets the flag
// again.
findings plain()
{
    findings f;
    f.empty = false;
    return f;
}

// T is deduced from the member and from the value, and both must agree. That is why rows write
// std::size_t{3}: a bare 3 would make the second an int and the call would not compile.
template <class T>
findings with(T findings::*mark, T value)
{
    findings f = plain();
    f.*mark = value;
    return f;
}

// The short form for flags; a member that holds a line number needs the form above, with its
// value.
findings with(bool findings::*mark)
{
    return with(mark, true);
}

// High bytes beyond any byte order mark.
findings letters()
{
    findings f = with(&findings::high);
    f.high_beyond_bom = true;
    return f;
}

// A byte order mark and no other high byte.
findings mark_alone()
{
    findings f = with(&findings::high);
    f.bom = true;
    return f;
}

// High bytes that do not form UTF-8, as in a record kept in a single-byte code page.
findings not_utf8()
{
    findings f = letters();
    f.utf8 = false;
    return f;
}

// The first flag says that the record held bytes, the second that a record mark was among them.
const record_held some = {true, false};
const record_held with_record_mark = {true, true};
const record_held no_bytes = {false, false};

// One call of refusal and doubt with the results expected. The edited text is judged against the
// text as shown, so a finding present in both can pass where the same finding, newly added, is
// refused or doubted.
struct review_case {
    const char* name;
    findings edited, shown;
    const char* charset;  // of a converted text, or nullptr
    record_held held;
    bool emptied;         // the join has no bytes
    const char* refused;  // why it cannot stand, or nullptr
    const char* doubted;  // else why it may not be meant, or nullptr
};

CASE_TABLE(Review, review_case);

// Makes a missing message comparable. A std::string may not be built from a null pointer, and
// comparing the bare pointers would compare addresses instead of words.
std::string or_none(const char* s)
{
    return s == nullptr ? std::string("(none)") : std::string(s);
}

// A refusal comes before any doubt, and a doubt always has its question.
TEST_P(Review, RefusesWhatCannotStandForTheRecordAndDoubtsWhatMayNotBeMeant)
{
    const review_case& c = GetParam();
    const char* refused = edit::refusal(c.edited, c.shown, c.charset, c.held);
    EXPECT_EQ(or_none(refused), or_none(c.refused));
    // Starts as a non-null text, so that doubt has to set it in both outcomes. If it returned
    // nullptr and left this alone, the last check of the test would fail.
    const char* question = "(unset)";
    const char* doubted = edit::doubt(c.edited, c.shown, c.charset, c.emptied, c.held, question);
    // A refused row says nothing of the doubt, so its words are compared only where no refusal is
    // expected. The pairing of doubt and question is still checked for refused rows.
    if (c.refused == nullptr) {
        EXPECT_EQ(or_none(doubted), or_none(c.doubted));
    }
    EXPECT_EQ(question == nullptr, doubted == nullptr);
}

// The charset column. A name means that the text was converted to that set, and it appears in the
// advice on how to save; the null pointer means that the text is in the record's own bytes.
const char* const utf8 = "UTF-8";
const char* const bytes = nullptr;

// A text saved as UTF-16 or UTF-32: NUL bytes from line, with a byte order
// mark in front of width bits or none, and what else it holds.
findings wide(std::size_t line, unsigned mark = 0, findings f = plain())
{
    f.nul = line;
    f.wide_bom = mark;
    return f;
}

findings lone_cr_at(std::size_t line)
{
    return with(&findings::lone_cr, line);
}

const char* const dropped = "The edited text holds none of the bytes from 0x80 up that the record held";
const char* const emptied = "The edited text leaves the record with no bytes at all";

// Many rows come in pairs that differ in one column. A byte order mark added to the record's own
// bytes is refused, but passes when the text as shown had it or the text was converted. Dropping
// one is doubted in the record's own bytes and passes in a converted text. Where several findings
// meet, the row fixes which one speaks: in MarkInALatinSet the UTF-16 mark is reported and the
// lone CR is not, while in Utf16LineEndsAreLoneCrs, without a mark, the CR is reported and the NUL
// bytes are added to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Review,
    ::testing::Values(
        review_case{"Plain", plain(), plain(), bytes, some, false, nullptr, nullptr},
        review_case{"CtrlZ", with(&findings::ctrl_z, std::size_t{3}), plain(), utf8, some, false,
                    "Line 3 of the edited text holds a Ctrl-Z", nullptr},
        review_case{"LoneCr", with(&findings::lone_cr, std::size_t{2}), plain(), utf8, some, false,
                    "Line 2 of the edited text holds a CR that does not end a line", nullptr},
        review_case{"ByteOrderMark", with(&findings::bom), plain(), bytes, some, false,
                    "The edited text starts with a UTF-8 byte order mark", nullptr},
        review_case{"ByteOrderMarkTheRecordHad", with(&findings::bom), with(&findings::bom), bytes, some, false,
                    nullptr, nullptr},
        review_case{"ByteOrderMarkConverted", with(&findings::bom), plain(), utf8, some, false, nullptr, nullptr},
        review_case{"Replacement", with(&findings::replacement, std::size_t{4}), plain(), bytes, some, false,
                    "Line 4 of the edited text holds the UTF-8 replacement character", nullptr},
        review_case{"ReplacementConverted", with(&findings::replacement, std::size_t{4}), plain(), utf8, some,
                    false, nullptr, nullptr},
        review_case{"SavedAsUtf8", letters(), not_utf8(), bytes, some, false,
                    "The edited text was saved as UTF-8, and the record was not", nullptr},
        review_case{"FieldMarkInALine", with(&findings::field_mark, std::size_t{2}), plain(), bytes, some, false,
                    "Line 2 of the edited text holds the byte 0xFE, a field mark, inside a line", nullptr},
        review_case{"RecordMark", with(&findings::record_mark, std::size_t{5}), plain(), bytes, some, false,
                    "Line 5 of the edited text holds the byte 0xFF, a record mark, which the record did not hold",
                    nullptr},
        review_case{"RecordMarkTheRecordHad", with(&findings::record_mark, std::size_t{5}), plain(), bytes,
                    with_record_mark, false, nullptr, nullptr},
        review_case{"MarksConvertedAreForTheJoin", with(&findings::field_mark, std::size_t{1}), plain(), utf8,
                    some, false, nullptr, nullptr},
        review_case{"HighBytesDropped", plain(), letters(), bytes, some, false, nullptr, dropped},
        review_case{"HighBytesDroppedConverted", plain(), letters(), utf8, some, false, nullptr, dropped},
        review_case{"LettersDroppedByteOrderMarkAdded", mark_alone(), letters(), utf8, some, false, nullptr, dropped},
        review_case{"ByteOrderMarkOfTheRecordDropped", plain(), mark_alone(), bytes, with_record_mark, false, nullptr,
                    dropped},
        review_case{"ByteOrderMarkOfTheTextDropped", plain(), mark_alone(), utf8, some, false, nullptr, nullptr},
        review_case{"EverythingDeleted", with(&findings::empty), letters(), bytes, some, true, nullptr, emptied},
        review_case{"OneEmptyLineLeft", plain(), plain(), utf8, some, true, nullptr, emptied},
        review_case{"Utf16Mark", wide(1, 16), plain(), utf8, some, false,
                    "The edited text starts with a UTF-16 byte order mark: save the text as UTF-8", nullptr},
        review_case{"Utf32MarkInTheRecordsBytes", wide(1, 32), plain(), bytes, some, false,
                    "The edited text starts with a UTF-32 byte order mark: save the text in the record's own bytes",
                    nullptr},
        review_case{"MarkInALatinSet", wide(1, 16, lone_cr_at(1)), plain(), "ISO-8859-1", some, false,
                    "The edited text starts with a UTF-16 byte order mark: save the text as ISO-8859-1", nullptr},
        review_case{"MarkTheTextAsShownHad", wide(0, 16), wide(0, 16), "ISO-8859-1", some, false, nullptr, nullptr},
        review_case{"Utf16LineEndsAreLoneCrs", wide(1, 0, lone_cr_at(1)), plain(), utf8, some, false,
                    "Line 1 of the edited text holds a CR that does not end a line; it holds NUL bytes too, as a "
                    "text saved as UTF-16 does: save the text as UTF-8",
                    nullptr},
        review_case{"NulsDoubted", wide(3), plain(), bytes, some, false, nullptr,
                    "Line 3 of the edited text holds a NUL byte, and the text as shown held none: it may have been "
                    "saved as UTF-16"},
        review_case{"NulsTheRecordHeld", wide(3), wide(1), utf8, some, false, nullptr, nullptr},
        review_case{"NulsTheRecordHeldAndALoneCr", wide(2, 0, lone_cr_at(2)), wide(1), bytes, some, false,
                    "Line 2 of the edited text holds a CR that does not end a line", nullptr},
        review_case{"EmptyRecordStaysEmpty", plain(), plain(), bytes, no_bytes, true, nullptr, nullptr}),
    testing_support::case_name);

TEST(Review, NamesTheLineThatStoppedTheJoin)
{
    edit::taken t;
    t.how = edit::taken::kind::no_byte;
    t.line = 12;
    // The character is printed as a number and as UTF-8. 0x20AC splits into the bits 0010, 000010
    // and 101100, which gives the bytes e2 82 ac.
    t.character = 0x20AC;
    EXPECT_STREQ(edit::stopped_join(t, 437, "UTF-8"),
                 "Line 12 of the edited text holds U+20AC (\xe2\x82\xac), which code page 437 has no byte for");
    // Above 0xFFFF the number takes five digits and the character four bytes of UTF-8.
    t.character = 0x1F600;
    EXPECT_STREQ(edit::stopped_join(t, 850, "UTF-8"),
                 "Line 12 of the edited text holds U+1F600 (\xf0\x9f\x98\x80), which code page 850 has no byte for");
    t.how = edit::taken::kind::field_mark;
    // In code page 437 the byte 0xFE, the field mark, stands for U+25A0. A converted text that
    // holds this character inside a line would therefore put a field mark into the record.
    t.character = 0x25A0;
    EXPECT_STREQ(edit::stopped_join(t, 437, "UTF-8"),
                 "Line 12 of the edited text holds U+25A0 (\xe2\x96\xa0), the field mark of code page 437, inside a "
                 "line");
    t.how = edit::taken::kind::record_mark;
    // The byte 0xFF of code page 850 is U+00A0, the no-break space. The number is padded to four
    // digits, as U+00A0.
    t.character = 0xA0;
    EXPECT_STREQ(edit::stopped_join(t, 850, "UTF-8"),
                 "Line 12 of the edited text holds U+00A0 (\xc2\xa0), the record mark of code page 850, which the "
                 "record did not hold");
    t.how = edit::taken::kind::not_in_charset;
    t.line = 1;
    // This kind reports a byte and not a character, because the text could not be decoded at that
    // point. The number keeps two digits, as 0x0A.
    t.byte = 0x0A;
    EXPECT_STREQ(edit::stopped_join(t, 437, "UTF-8"),
                 "Line 1 of the edited text holds the byte 0x0A, which is not UTF-8: save the text as UTF-8");
    // A join stopped in a text saved as UTF-16 says so.
    t.byte = 0xE9;
    // join_refusal takes the finished message and extends it when the edited text has NUL bytes
    // that the text as shown did not. Both parts end in the advice to save as UTF-8, so the
    // expected words hold it twice.
    EXPECT_STREQ(edit::join_refusal(edit::stopped_join(t, 437, "UTF-8"), wide(1), plain(), "UTF-8"),
                 "Line 1 of the edited text holds the byte 0xE9, which is not UTF-8: save the text as UTF-8; it holds "
                 "NUL bytes too, as a text saved as UTF-16 does: save the text as UTF-8");
}

} // namespace
