// What the tests of the built programs share: the programs, their messages,
// and the table of failure exits, whose cases come from a file for every
// host and one for the cases that only one host can provoke.
#pragma once

#include "cases.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

inline const std::string fmsplit = FMSPLIT_PATH;
inline const std::string fmjoin = FMJOIN_PATH;

inline std::string completed(const std::string& program)
{
    return program == fmsplit ? "FMSPLIT completed\r\n" : "FMJOIN completed\r\n";
}

inline std::string open_source(const std::string& s, const std::string&)
{
    return "Cannot open source file " + s + " for input\r\n";
}
inline std::string open_dest(const std::string&, const std::string& d)
{
    return "Cannot open destination file " + d + " for output\r\n";
}
inline std::string same(const std::string&, const std::string& d)
{
    return "Destination file " + d + " is the source file\r\n";
}
inline std::string write_error(const std::string&, const std::string& d)
{
    return "Cannot write destination file " + d + "\r\n";
}
inline std::string read_error(const std::string& s, const std::string&)
{
    return "Cannot read source file " + s + "\r\n";
}

inline std::string src_name(const temp_dir& d) { return d / "src"; }
inline std::string dst_name(const temp_dir& d) { return d / "dst"; }
inline void nothing(const temp_dir&) {}
inline void old_dest(const temp_dir& d) { write_file(d / "dst", "old contents"); }

inline const std::string sample = "ID\xfe" "NAME\xfd" "ALIAS\xfe" "CITY";

// A failure exit: the message, status 255, no completion message, the
// source byte for byte as it was, and the destination as the case says.
struct failure {
    const char* name;
    std::string source_bytes;               // written to dir/src
    std::string (*source)(const temp_dir&); // the first argument
    std::string (*dest)(const temp_dir&);   // the second argument
    void (*prepare)(const temp_dir&);       // further set-up
    bool as_ordinary_user;                  // needs access rights to hold
    std::string (*message)(const std::string& src, const std::string& dst);
    enum { absent, untouched, any } dest_after;
};

CASE_TABLE(Failure, failure);

// The names of the host's null device, from its test file: each is an
// empty record as file1 and takes everything as file2.  dir may hold a
// folder made for one.
std::vector<std::string> null_devices(const temp_dir& dir);

// A second name of the source made by the file system, on hosts that have
// hard links.
inline const failure hard_link = {
    "SameFileHardLink", sample, src_name, dst_name,
    [](const temp_dir& d) { std::filesystem::create_hard_link(host_path(d / "src"), host_path(d / "dst")); },
    false, same, failure::any};

} // namespace testing_support
