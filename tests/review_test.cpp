// The review of an edited text, as a table: what its scan found against
// what the scan of the text as shown found, the text in the record's bytes
// or converted; and the words for a converted text that stopped its join.
#include "edit/review.hpp"

#include "cases.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using edit::findings;

// The findings of a text that is not empty, with the other marks left at their defaults; the rows
// of the table build on this.
findings plain()
{
    findings f;
    f.empty = false;
    return f;
}

// Sets one mark on top of plain() through a pointer to member, so with(&findings::empty) turns
// back the one thing that plain() changed.
findings with(bool findings::*mark, bool value = true)
{
    findings f = plain();
    f.*mark = value;
    return f;
}

struct review_case {
    const char* name;
    findings edited, shown;
    bool converted;
    const char* why; // nullptr: the text stands
    bool confirmable; // the user may write it all the same
};

CASE_TABLE(Review, review_case);

TEST_P(Review, RefusesWhatCannotStandForTheRecord)
{
    const review_case& c = GetParam();
    // Starts as the opposite of the expected value, so the last check passes only if refusal()
    // sets it, on rows where the text stands too.
    bool confirmable = !c.confirmable;
    const char* why = edit::refusal(c.edited, c.shown, c.converted, confirmable);
    // A null pointer means that the text stands, and a std::string must not be built from one, so
    // both sides map it to the same word first.
    EXPECT_EQ(why == nullptr ? std::string("(stands)") : std::string(why),
              c.why == nullptr ? std::string("(stands)") : std::string(c.why));
    EXPECT_EQ(confirmable, c.confirmable);
}

findings not_utf8()
{
    findings f = with(&findings::high);
    f.utf8 = false;
    return f;
}

// A byte order mark is refused in the record's bytes unless the text as shown had one, and it
// stands in a converted text, as the replacement character does. Lost high bytes are refused
// either way but may be confirmed, while an emptied text stands although its high bytes are gone
// too.
INSTANTIATE_TEST_SUITE_P(
    Cases, Review,
    ::testing::Values(
        review_case{"Plain", plain(), plain(), false, nullptr, false},
        review_case{"CtrlZ", with(&findings::ctrl_z), plain(), true, "The edited text holds a Ctrl-Z", false},
        review_case{"LoneCr", with(&findings::lone_cr), plain(), true,
                    "The edited text holds a CR that does not end a line", false},
        review_case{"ByteOrderMark", with(&findings::bom), plain(), false,
                    "The edited text starts with a UTF-8 byte order mark", false},
        review_case{"ByteOrderMarkTheRecordHad", with(&findings::bom), with(&findings::bom), false, nullptr, false},
        review_case{"ByteOrderMarkConverted", with(&findings::bom), plain(), true, nullptr, false},
        review_case{"Replacement", with(&findings::replacement), plain(), false,
                    "The edited text holds the UTF-8 replacement character", false},
        review_case{"ReplacementConverted", with(&findings::replacement), plain(), true, nullptr, false},
        review_case{"SavedAsUtf8", with(&findings::high), not_utf8(), false,
                    "The edited text was saved as UTF-8, and the record was not", false},
        review_case{"HighBytesDropped", plain(), with(&findings::high), false,
                    "The edited text holds none of the bytes from 0x80 up that the record held", true},
        review_case{"HighBytesDroppedConverted", plain(), with(&findings::high), true,
                    "The edited text holds none of the bytes from 0x80 up that the record held", true},
        review_case{"EverythingDeleted", with(&findings::empty), with(&findings::high), false, nullptr, false}),
    testing_support::case_name);

TEST(Review, NamesTheLineThatStoppedTheJoin)
{
    edit::taken no_byte;
    no_byte.how = edit::taken::kind::no_byte;
    no_byte.line = 12;
    no_byte.character = 0x20AC;
    EXPECT_STREQ(edit::stopped_join(no_byte, 437),
                 "Line 12 of the edited text holds U+20AC (\xe2\x82\xac), which code page 437 has no byte for");
    // Above U+FFFF the number takes five hex digits and the character four UTF-8 bytes, against
    // four and three before; how and line stay as set above.
    no_byte.character = 0x1F600;
    EXPECT_STREQ(edit::stopped_join(no_byte, 850),
                 "Line 12 of the edited text holds U+1F600 (\xf0\x9f\x98\x80), which code page 850 has no byte for");
    // Inside this test the variable hides the function not_utf8() that the table uses.
    edit::taken not_utf8;
    not_utf8.how = edit::taken::kind::not_utf8;
    not_utf8.line = 1;
    // A value below 0x10 shows that the byte is written with two digits, the leading zero
    // included.
    not_utf8.byte = 0x0A;
    EXPECT_STREQ(edit::stopped_join(not_utf8, 437), "Line 1 of the edited text holds the byte 0x0A, which is not UTF-8");
}

} // namespace
