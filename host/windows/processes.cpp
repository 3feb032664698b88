// The user's editor over Win32: started on the console and the standard
// handles, and waited for.
#include "host/processes.hpp"
#include "host/windows/stop_state.hpp"
#include "host/windows/wide_names.hpp"

#include <cstdlib>
#include <cstring>

namespace host {

using namespace win32;

// Notepad takes one text a run.
bool editors_take_several() noexcept
{
    return false;
}

const char* plain_editor() noexcept
{
    return "notepad";
}

// The command line is the command as given and each argument in quotes,
// which a Windows name never holds; the system looks for the program on the
// PATH.  The editor inherits the console and the standard handles.
int run_command(const char* command, const char* const* arguments, std::size_t count) noexcept
{
    std::size_t n = std::strlen(command) + 1;
    for (std::size_t i = 0; i < count; ++i)
        n += std::strlen(arguments[i]) + 3;
    auto* line = static_cast<char*>(std::malloc(n));
    if (line == nullptr)
        return -1;
    char* end = line;
    for (const char* c = command; *c != '\0'; ++c)
        *end++ = *c;
    for (std::size_t i = 0; i < count; ++i) {
        *end++ = ' ';
        *end++ = '"';
        for (const char* c = arguments[i]; *c != '\0'; ++c)
            *end++ = *c;
        *end++ = '"';
    }
    *end = '\0';
    wchar_t* wide = widen(line);
    std::free(line);
    if (wide == nullptr)
        return -1;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    editing.store(1);
    const BOOL started = ::CreateProcessW(nullptr, wide, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    std::free(wide);
    if (started == 0) {
        editing.store(0);
        return -1;
    }
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    editing.store(0);
    DWORD code = 255;
    if (::GetExitCodeProcess(pi.hProcess, &code) == 0)
        code = 255;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return code > 0x7FFFFFFF ? 255 : static_cast<int>(code);
}

// In double quotes, within which cmd takes blanks, &, |, <, >, ^ and
// parentheses as they are; a name holds no double quote.
const char* shell_word(const char* name) noexcept
{
    const std::size_t n = std::strlen(name);
    if (n > 0 && std::strpbrk(name, " \t&|<>^()%!;,=") == nullptr)
        return name;
    auto* word = static_cast<char*>(std::malloc(n + 3));
    if (word == nullptr)
        return name;
    word[0] = '"';
    std::memcpy(word + 1, name, n);
    word[n + 1] = '"';
    word[n + 2] = '\0';
    return word;
}

// The editors read a text to its end, Ctrl-Z or not.
bool editors_stop_at_ctrl_z() noexcept
{
    return false;
}

} // namespace host
