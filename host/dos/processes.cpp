// Starting the editor on DOS: the program that a command names is found
// as the command interpreter would find it, and run by EXEC (4Bh).
#include "host/dos/file_attributes.hpp"
#include "host/processes.hpp"
#include "host/environment.hpp"

#include "doscrt/dos.hpp"
#include "doscrt/exec.hpp"

#include <cstring>
#include <initializer_list>

namespace host {

namespace {

using ::dos::address;
using ::dos::registers;
using dos_files::exists;

// True for a name that ends in ext, in either case.
bool ends_in(const char* name, const char* ext) noexcept
{
    const std::size_t n = std::strlen(name);
    if (n < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = name[n - 4 + i];
        if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != ext[i])
            return false;
    }
    return true;
}

// The program a command's first word names, as the command interpreter
// would find it: as given, then with .COM, .EXE and .BAT, here and along
// the PATH.  Found, the full name is put in out.  A command of the
// interpreter's own is no editor, and is not found.
enum class found { nothing, program, batch };
found find_program(const char* word, std::size_t n, char (&out)[128]) noexcept
{
    const char* dot = static_cast<const char*>(std::memchr(word, '.', n));
    const bool has_folder = std::memchr(word, '\\', n) != nullptr || std::memchr(word, ':', n) != nullptr;
    // Read once: what variable() gives is kept until the program ends.
    static const char* search = nullptr;
    static bool looked = false;
    if (!looked) {
        search = variable("PATH");
        looked = true;
    }
    const char* path = has_folder ? nullptr : search;
    const char* at = "";
    for (bool here = true;; here = false) {
        std::size_t folder = 0;
        if (!here) {
            if (path == nullptr || *path == '\0')
                return found::nothing;
            const char* end = std::strchr(path, ';');
            folder = end != nullptr ? static_cast<std::size_t>(end - path) : std::strlen(path);
            at = path;
            path = end != nullptr ? end + 1 : path + folder;
            if (folder == 0)
                continue;
        }
        for (const char* ext : {"", ".COM", ".EXE", ".BAT"}) {
            if ((dot != nullptr) != (*ext == '\0'))
                continue;
            if (folder + 1 + n + 5 > sizeof out)
                continue;
            std::memcpy(out, at, folder);
            std::size_t k = folder;
            if (folder != 0 && out[k - 1] != '\\')
                out[k++] = '\\';
            std::memcpy(out + k, word, n);
            std::strcpy(out + k + n, ext);
            const bool batch = ends_in(out, ".BAT");
            if ((batch || ends_in(out, ".COM") || ends_in(out, ".EXE")) && exists(out))
                return batch ? found::batch : found::program;
        }
    }
}

// An editor may end with the cursor inside a line (EDLIN after "Abort edit
// (Y/N)? Y"): what comes next is to start on a line of its own.  The BIOS
// keeps the cursor's column at 0040:0050h; the line end goes to the first
// of standard error and standard output that is the console.
void fresh_line() noexcept
{
    if (::dos::far_byte(0x40, 0x50) == 0)
        return;
    for (unsigned handle : {2u, 1u}) {
        unsigned word = 0;
        if (!::dos::device_info(static_cast<int>(handle), word) || (word & 0x82) != 0x82)
            continue;
        static const char line_end[] = "\r\n";
        registers w;
        w.ax = 0x4000;
        w.bx = handle;
        w.cx = 2;
        w.dx = address(line_end);
        ::dos::int21(w);
        return;
    }
}

} // namespace

// EDLIN and EDIT read a text up to its first Ctrl-Z, as DOS's own text
// rules have it.
bool editors_stop_at_ctrl_z() noexcept
{
    return true;
}

// EDIT and EDLIN take one text a run.
bool editors_take_several() noexcept
{
    return false;
}

const char* plain_editor() noexcept
{
    return "EDIT";
}

// A .COM or .EXE program is started itself, so that its exit status is
// known; a batch file through the command interpreter, COMSPEC /C, whose
// status tells nothing of the batch file's own.  A command that is neither
// cannot be started: the interpreter would say so and end with 0, as if
// the editor had run.  It runs under the Ctrl-C and critical-error
// handlers that this program found, as from the prompt.
int run_command(const char* command, const char* const* arguments, std::size_t) noexcept
{
    while (*command == ' ')
        ++command;
    std::size_t word = 0;
    while (command[word] != '\0' && command[word] != ' ')
        ++word;
    static char program[128];
    const char* rest = command + word;
    const char* lead = "";
    const found what = find_program(command, word, program);
    // A drive on the PATH that is not ready fails its look, and is no
    // cause of what comes after.
    dos_critical_seen = 0;
    if (what == found::nothing)
        return -1;
    // The batch file goes to the interpreter by the full name it was found
    // under: searched for again, it could be another, or meet a drive that
    // is not ready with a question of the interpreter's own.
    static char batch[128];
    if (what == found::batch) {
        static const char* shell = nullptr;
        if (shell == nullptr)
            shell = variable("COMSPEC");
        if (shell == nullptr || std::strlen(shell) >= sizeof program)
            shell = "\\COMMAND.COM";
        std::strcpy(batch, program);
        std::strcpy(program, shell);
        lead = " /C ";
    }
    const char* const parts[] = {lead, what == found::batch ? batch : "", rest, " ", arguments[0]};
    ::dos::parent_handlers();
    const int code = ::dos::exec(program, parts, 5);
    ::dos::own_handlers();
    fresh_line();
    if (code < 0)
        return -1;
    return (code >> 8) != 0 ? 255 : code & 0xff;
}

const char* shell_word(const char* name) noexcept
{
    return name;
}

} // namespace host
