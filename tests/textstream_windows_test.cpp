// The stream layer on names that only Windows has: a whole name, typed
// with or without the \\?\ prefix, that passes the system's limit of 32,767
// characters.  No command line holds such a name, so the streams are
// opened here, in the tests' own process.
#include "textstream/fstream.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

namespace {

using textstream::ifstream;
using textstream::ofstream;
using namespace testing_support;

// A path cut short at the limit would name the file of 119 c's beside the
// folder of 200 c's, which holds a record: it is neither read nor written,
// and nothing is created.
TEST(LongNames, PastTheSystemLimitFailToOpen)
{
    temp_dir dir;
    const std::string folder = dir / std::string(200, 'c');
    std::filesystem::create_directory(host_path(folder));
    write_file(dir / std::string(119, 'c'), "A\xfe" "B");
    const std::string whole = folder + "\\" + long_relative_name(32686);
    for (const std::string& name : {whole, "\\\\?\\" + whole}) {
        const std::string before = snapshot(dir);
        ifstream in;
        in.open(name.c_str());
        EXPECT_FALSE(in) << name.size();
        ofstream out;
        out.open(name.c_str());
        EXPECT_FALSE(out) << name.size();
        out.put('x');
        out.close();
        EXPECT_TRUE(snapshot(dir) == before) << name.size();
    }
}

} // namespace
