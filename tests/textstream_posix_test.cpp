// The stream layer on failures that only a POSIX system produces on demand:
// a read that fails, a full device, and the permission of a created file.
#include "textstream/fstream.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using textstream::ifstream;
using textstream::ios;
using textstream::ofstream;
using namespace testing_support;

TEST(InputErrors, AReadErrorSetsBadbitBesidesTheEnd)
{
    // Reading the process's own memory at offset 0 fails with an I/O error.
    ifstream in;
    in.open("/proc/self/mem");
    if (!in)
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    char c = 0;
    EXPECT_FALSE(in.get(c));
    EXPECT_EQ(in.rdstate(), ios::eofbit | ios::failbit | ios::badbit);
}

TEST(OutputOpen, CreatesOwnerOnlyFiles)
{
    temp_dir dir;
    ::mode_t old_mask = ::umask(0);
    ofstream created;
    created.open((dir / "new").c_str());
    ::umask(old_mask);
    struct stat st;
    ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<::mode_t>(textstream::filebuf::openprot));
}

TEST(OutputErrors, FullDeviceSetsBadbitOnPutAndFailbitOnClose)
{
    ofstream out;
    out.open("/dev/full");
    ASSERT_TRUE(out);
    for (int i = 0; i < 512; ++i)
        out.put('a');
    EXPECT_TRUE(out) << "512 bytes fit in the buffer";
    out.put('a');
    EXPECT_EQ(out.rdstate(), ios::badbit);
    out.close();
    EXPECT_TRUE(out.rdstate() & ios::failbit);
    EXPECT_FALSE(out.is_open());

    ofstream small;
    small.open("/dev/full");
    small.put('a');
    small.close();
    EXPECT_EQ(small.rdstate(), ios::failbit);
}

} // namespace
