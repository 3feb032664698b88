// The POSIX host's hold of a record, on its own: what a lock that the file
// system refuses, or cannot give, comes to.
#include "host/records.hpp"
#include "host/posix/lock_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int lock_error = 0;

int failing_lock(int, int) noexcept
{
    errno = lock_error;
    return -1;
}

struct hold_case {
    int error;
    host::holding how;
    bool open;
};

TEST(Hold, SaysWhetherTheRecordIsHeld)
{
    char folder[] = "/tmp/hold.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string record = std::string(folder) + "/rec";
    std::FILE* f = std::fopen(record.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    host::holding how = host::holding::failed;
    host::file held = host::hold(record.c_str(), how);
    EXPECT_EQ(how, host::holding::held);
    EXPECT_TRUE(held.is_open());
    held = host::file();

    auto* real = host::posix::lock_file;
    host::posix::lock_file = failing_lock;
    for (const hold_case& c : {hold_case{ENOLCK, host::holding::failed, false},
                               hold_case{EIO, host::holding::failed, false},
                               hold_case{EOPNOTSUPP, host::holding::not_offered, true}}) {
        SCOPED_TRACE(c.error);
        lock_error = c.error;
        held = host::hold(record.c_str(), how);
        EXPECT_EQ(how, c.how);
        EXPECT_EQ(held.is_open(), c.open);
    }
    host::posix::lock_file = real;

    ::unlink(record.c_str());
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    held = host::hold(record.c_str(), how);
    EXPECT_EQ(how, host::holding::no_file) << "a FIFO is opened without waiting, and not held";
    EXPECT_FALSE(held.is_open());
    ::unlink(record.c_str());
    held = host::hold(record.c_str(), how);
    EXPECT_EQ(how, host::holding::no_file);
    ::rmdir(folder);
}

} // namespace
