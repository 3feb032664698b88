// Starting a built program as a user does, one helper per host: standard
// input empty, standard output and error caught in files, the exit status.
#pragma once

#include "support.hpp"

#include <string>
#include <vector>

namespace testing_support {

struct outcome {
    int status; // -1 when the program did not end by itself (a signal)
    std::string out;
    std::string err;
};

struct start_options {
    // Access rights hold even when the tests run as root: on POSIX such a
    // run is made as an ordinary user; Windows has nothing to do here.
    bool as_ordinary_user = false;
    // POSIX only: a limit on the size of the files the program writes.
    unsigned long long file_size = 0;
    // POSIX only: a descriptor to use as standard output, in place of a file.
    int output = -1;
    // The folder the program starts in, when not the tests' own.
    std::string folder;
    // POSIX and Windows: a file that standard input reads, in place of an
    // empty input.
    std::string input;
    // Changes to the program's environment: NAME=value sets a variable,
    // NAME alone takes it away.
    std::vector<std::string> environment;
};

// Calls f in a process of an ordinary user, when the tests run as root on
// POSIX, and gives back what it returned (0 to 255); else just calls f.
int as_ordinary_user(int (*f)(const std::string&), const std::string& arg);

// POSIX only: makes the changes to this process's environment, given as
// start_options::environment gives them.
void change_environment(const std::vector<std::string>& changes);

// The program's name as the host's own command interpreter takes it.
std::string host_program(const std::string& program);

// A file's name as one word of a command line on the host: in double
// quotes, but on DOS, which has no quotes, its DOS name.
std::string command_word(const std::string& name);

// A file's name as one word typed at the host's own command line, as
// fmedit names it in a command to run: in single quotes for sh where it
// holds anything but letters, digits and %+,-./:=@_; in double quotes for
// cmd where it holds a blank or one of &|<>^()%!;,=; as it is on DOS.
std::string typed_word(const std::string& name);

// True where the programs see 8.3 names (DOS).
bool eight_three_names();

// text with the names that the programs were given in the host's own form
// (on DOS, C:\...) as the tests name the files here; as it is elsewhere.
std::string as_test_names(const std::string& text);

outcome run(const temp_dir& dir, const std::string& program, const std::vector<std::string>& args,
            const start_options& how = {});

} // namespace testing_support
