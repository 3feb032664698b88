// The merge of two changes to a record, field by field, as a table: what
// was shown, the edit, and what another program wrote meanwhile, each
// with "|" for the field mark; the merged record, what came of it, and
// the words for the fields the other program changed and those that both
// changed.
#include "edit/merge.hpp"

#include "cases.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace testing_support;
using edit::merged;

struct merge_case {
    const char* name;
    std::string base, ours, theirs;
    std::string result;
    merged::kind how;
    const char* theirs_changed;
    const char* clash = "";
};

CASE_TABLE(Merge, merge_case);

std::string record(std::string fields)
{
    for (char& c : fields)
        c = c == '|' ? '\xfe' : c;
    return fields;
}

TEST_P(Merge, FieldByField)
{
    const merge_case& c = GetParam();
    temp_dir dir;
    write_file(dir / "base", record(c.base));
    write_file(dir / "ours", record(c.ours));
    write_file(dir / "theirs", record(c.theirs));
    merged m;
    {
        const host::file base = host::open_read((dir / "base").c_str());
        const host::file ours = host::open_read((dir / "ours").c_str());
        const host::file theirs = host::open_read((dir / "theirs").c_str());
        const host::file out = host::open_write((dir / "out").c_str(), host::create, 0600);
        m = edit::merge_fields(base, ours, theirs, out);
    }
    EXPECT_EQ(m.how, c.how);
    EXPECT_EQ(read_file(dir / "out"), record(c.result));
    EXPECT_STREQ(m.theirs.text, c.theirs_changed);
    EXPECT_STREQ(m.clash.text, c.clash);
}

const std::string a(1000, 'a'), b(1000, 'b'), c(1000, 'c');
constexpr merged::kind both = merged::kind::both, conflict = merged::kind::conflict;
#define CONFLICT(ours, theirs) "<<<<<<< edited|" ours "|=======|" theirs "|>>>>>>> written meanwhile"

INSTANTIATE_TEST_SUITE_P(
    Cases, Merge,
    ::testing::Values(
        merge_case{"OneFieldEachSide", "A|B|C", "X|B|C", "A|B|Z", "X|B|Z", both, "field 3"},
        merge_case{"SameFieldChangedAlike", "A|B", "A|Y", "A|Y", "A|Y", both, "field 2"},
        merge_case{"SameFieldChangedApart", "A|B|C", "A|X|C", "A|Y|C", "A|" CONFLICT("X", "Y") "|C", conflict,
                   "field 2", "field 2"},
        merge_case{"EditAroundTheOthersField", "1|2|3|4|5", "9|2|3|4|9", "1|2|7|4|5", "9|2|7|4|9", both, "field 3"},
        merge_case{"ManyFieldsNamed", "1|2|3|4|5|6|7", "1|2|3|4|5|6|0", "0|0|0|0|0|0|7", "0|0|0|0|0|0|0", both,
                   "fields 1, 2, 3, 4, 5 and more"},
        merge_case{"EmptyRecordChangedApart", "", "A", "B", CONFLICT("A", "B"), conflict, "field 1", "field 1"},
        // Fields not as many: each side's change is one run.
        merge_case{"AddedAtTheEndChangedAtTheStart", "A|B|C|D", "A|B|C|D|E", "Z|B|C|D", "Z|B|C|D|E", both, "field 1"},
        merge_case{"InsertedWhereTheOtherAdded", "A|B", "A|N|B", "A|B|Z", "A|N|B|Z", both, "fields after field 2"},
        merge_case{"DeletedWhereTheOtherChanged", "A|B|C", "A|C", "A|Y|C",
                   "A|<<<<<<< edited|=======|Y|>>>>>>> written meanwhile|C", conflict,
                   "field 2", "field 2"},
        merge_case{"AddedAtOnePlaceBoth", "A|B", "A|B|X", "A|B|Y", "A|B|" CONFLICT("X", "Y"), conflict,
                   "fields after field 2", "fields after field 2"},
        // The same change on both sides is one change, however the fields
        // moved; a place before the first field is named so.
        merge_case{"AddedAlike", "A|B", "A|B|X", "A|B|X", "A|B|X", both, "fields after field 2"},
        merge_case{"DeletedAlike", "A|B|C", "A|C", "A|C", "A|C", both, "field 2"},
        merge_case{"InsertedAlikeBeforeTheFirst", "A|B", "N|A|B", "N|A|B", "N|A|B", both, "fields before field 1"},
        merge_case{"ChangedAndAddedAlike", "A|B|C", "A|Y|C|D", "A|Y|C|D", "A|Y|C|D", both, "fields 2 to 3"},
        merge_case{"InsertedBeforeTheFirstApart", "A|B", "N|A|B", "M|A|B", CONFLICT("N", "M") "|A|B", conflict,
                   "fields before field 1", "fields before field 1"},
        // Fields longer than a block: each is read again from its start.
        merge_case{"LongFields", a + "|" + b + "|" + c, "x|" + b + "|" + c, a + "|" + b + "|z", "x|" + b + "|z", both,
                   "field 3"},
        merge_case{"LongFieldsNotAsMany", a + "|" + b + "|" + c, a + "|" + b, "y|" + b + "|" + c, "y|" + b, both,
                   "field 1"}),
    case_name);

} // namespace
