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

// Stands in for the host's lock call: it takes no lock and fails with whatever errno the test last
// put in lock_error.
int failing_lock(int, int) noexcept
{
    errno = lock_error;
    return -1;
}

struct hold_case {
    int error;
    host::holding how;
};

TEST(Hold, SaysWhetherTheRecordIsHeld)
{
    // A writable array, since mkdtemp replaces the X's in place with the name it made.
    char folder[] = "/tmp/hold.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string record = std::string(folder) + "/rec";
    std::FILE* f = std::fopen(record.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    host::file held = host::open_to_hold(record.c_str());
    ASSERT_TRUE(held.is_open());
    EXPECT_EQ(host::hold_open(held), host::holding::held);
    held = host::file();

    // The pointer is shared by the whole program, so it must be put back; the loop uses only
    // EXPECT checks, as a failed ASSERT would return before that.
    auto* real = host::posix::lock_file;
    host::posix::lock_file = failing_lock;
    for (const hold_case& c : {hold_case{ENOLCK, host::holding::failed}, hold_case{EIO, host::holding::failed},
                               hold_case{EOPNOTSUPP, host::holding::not_offered}}) {
        SCOPED_TRACE(c.error);
        lock_error = c.error;
        held = host::open_to_hold(record.c_str());
        EXPECT_EQ(host::hold_open(held), c.how);
    }
    host::posix::lock_file = real;

    ::unlink(record.c_str());
    // mkfifo fails with EEXIST on a name in use, so the plain file has to be unlinked first.
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    EXPECT_FALSE(host::open_to_hold(record.c_str()).is_open()) << "a FIFO is opened without waiting, and not held";
    ::unlink(record.c_str());
    // The name is gone by now: a missing record comes back as a file that is not open.
    EXPECT_FALSE(host::open_to_hold(record.c_str()).is_open());
    ::rmdir(folder);
}

} // namespace
