#include "convert/run.hpp"

#include "textstream/console.hpp"

namespace convert {

namespace {

using textstream::cerr;

// Every failure of a run ends here: one message on standard error, in the
// three pieces of opening, name and ending, and status 255.
[[noreturn]] void fatal(const char* opening, const char* name, const char* ending) noexcept
{
    cerr << opening << name << ending << "\n";
    textstream::exit(255);
}

} // namespace

void write_usage(textstream::ostream& out, const program& p) noexcept
{
    out << "\n";
    out << "Usage:\t" << p.usage << "\n";
    out << "\t" << p.description << "\n";
    out << p.notes;
    out << "\tfmconvert " FMCONVERT_VERSION ", MIT licence; " FMCONVERT_GUIDE ".\n";
    out << "\n";
}

void refuse_command_line(const program& p) noexcept
{
    write_usage(cerr, p);
    textstream::exit(255);
}

void check_arguments(int argc, const program& p) noexcept
{
    if (argc != p.names + 1)
        refuse_command_line(p);
}

// The program's name is the first word of its command line.
void write_version(textstream::ostream& out, const program& p) noexcept
{
    for (const char* c = p.usage; *c != '\0' && *c != ' '; ++c)
        out.put(*c);
    out << " (fmconvert) " FMCONVERT_VERSION "\n";
}

// The destination is only created or emptied once the source has opened and
// is known to be another file: emptying the source would destroy it.  The
// name is looked at first, so that a source the user may not write is still
// reported as itself; the open handles are compared again before the cut,
// since another program may change what the name denotes in between.
void open_files(textstream::ifstream& source, textstream::ofstream& dest, char** argv) noexcept
{
    source.open(argv[1], textstream::ios::nocreate);
    if (!source)
        fatal("Cannot open source file ", argv[1], " for input");
    if (source.is_same_file(argv[2]) || !dest.open_apart(source, argv[2]))
        fatal("Destination file ", argv[2], " is the source file");
    if (!dest)
        fatal("Cannot open destination file ", argv[2], " for output");
}

// A run succeeds only when every byte was read and every byte reached the
// destination, the last block written at close included.  When standard
// output is the destination itself, the completion message would land in
// the converted bytes, so it is left out; the status still tells.
int finish(textstream::ifstream& source, textstream::ofstream& dest, char** argv, const program& p) noexcept
{
    const bool quiet = dest.is_standard_output();
    const bool read_failed = source.bad();
    // The destination's state is taken before and after its close: a close
    // that succeeds clears the state, which would hide a write that failed
    // during the copy, and the close itself writes the last block.
    bool write_failed = !dest;
    source.close();
    dest.close();
    if (!dest)
        write_failed = true;
    if (read_failed)
        fatal("Cannot read source file ", argv[1], "");
    if (write_failed)
        fatal("Cannot write destination file ", argv[2], "");
    if (!quiet)
        textstream::cout << p.completed << "\n";
    return 0;
}

} // namespace convert
