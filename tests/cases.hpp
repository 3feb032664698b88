// Tables of cases.  Each case is a struct whose first member is its name,
// and a table is a parameterized suite of GoogleTest: every case a test of
// its own, which CTest runs, times and reports by that name, on every host
// and DOS kernel.  A loop inside one test is kept for one behaviour seen
// each way (both programs, both ways of saving, every block size).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testing_support {

// Names each test of a table after its case, for INSTANTIATE_TEST_SUITE_P.
inline constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

} // namespace testing_support

// The suite of a table of Case, whose cases GoogleTest shows by name.
#define CASE_TABLE(Suite, Case)                                                                                     \
    inline void PrintTo(const Case& c, std::ostream* os)                                                            \
    {                                                                                                               \
        *os << c.name;                                                                                              \
    }                                                                                                               \
    class Suite : public ::testing::TestWithParam<Case> {}
