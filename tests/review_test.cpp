// The review of an edited text, as a table: what its scan found against
// what the scan of the text as shown found, the text in the record's bytes
// or converted; and the words for a converted text that stopped its join.
#include "edit/review.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using edit::findings;

findings plain()
{
    findings f;
    f.empty = false;
    return f;
}

findings with(bool findings::*mark, bool value = true)
{
    findings f = plain();
    f.*mark = value;
    return f;
}

TEST(Review, RefusesWhatCannotStandForTheRecord)
{
    const findings high = with(&findings::high);
    findings not_utf8 = high;
    not_utf8.utf8 = false;
    const struct {
        const char* name;
        findings edited, shown;
        bool converted;
        const char* why; // nullptr: the text stands
        bool confirmable;
    } cases[] = {
        {"Plain", plain(), plain(), false, nullptr, true},
        {"CtrlZ", with(&findings::ctrl_z), plain(), true, "The edited text holds a Ctrl-Z", false},
        {"LoneCr", with(&findings::lone_cr), plain(), true, "The edited text holds a CR that does not end a line", false},
        {"ByteOrderMark", with(&findings::bom), plain(), false, "The edited text starts with a UTF-8 byte order mark",
         false},
        {"ByteOrderMarkTheRecordHad", with(&findings::bom), with(&findings::bom), false, nullptr, true},
        {"ByteOrderMarkConverted", with(&findings::bom), plain(), true, nullptr, true},
        {"Replacement", with(&findings::replacement), plain(), false,
         "The edited text holds the UTF-8 replacement character", false},
        {"ReplacementConverted", with(&findings::replacement), plain(), true, nullptr, true},
        {"SavedAsUtf8", high, not_utf8, false, "The edited text was saved as UTF-8, and the record was not", false},
        {"HighBytesDropped", plain(), high, false,
         "The edited text holds none of the bytes from 0x80 up that the record held", true},
        {"HighBytesDroppedConverted", plain(), high, true,
         "The edited text holds none of the bytes from 0x80 up that the record held", true},
        {"EverythingDeleted", with(&findings::empty), high, false, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool confirmable = !c.confirmable;
        const char* why = edit::refusal(c.edited, c.shown, c.converted, confirmable);
        EXPECT_EQ(why == nullptr ? std::string("(stands)") : std::string(why),
                  c.why == nullptr ? std::string("(stands)") : std::string(c.why));
        EXPECT_EQ(confirmable, c.confirmable);
    }
}

TEST(Review, NamesTheLineThatStoppedTheJoin)
{
    edit::taken no_byte;
    no_byte.how = edit::taken::kind::no_byte;
    no_byte.line = 12;
    no_byte.character = 0x20AC;
    EXPECT_STREQ(edit::stopped_join(no_byte, 437),
                 "Line 12 of the edited text holds U+20AC (\xe2\x82\xac), which code page 437 has no byte for");
    no_byte.character = 0x1F600;
    EXPECT_STREQ(edit::stopped_join(no_byte, 850),
                 "Line 12 of the edited text holds U+1F600 (\xf0\x9f\x98\x80), which code page 850 has no byte for");
    edit::taken not_utf8;
    not_utf8.how = edit::taken::kind::not_utf8;
    not_utf8.line = 1;
    not_utf8.byte = 0x0A;
    EXPECT_STREQ(edit::stopped_join(not_utf8, 437), "Line 1 of the edited text holds the byte 0x0A, which is not UTF-8");
}

} // namespace
