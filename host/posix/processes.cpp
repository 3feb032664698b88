// The user's editor over POSIX: started as git starts it, with the
// signals and the umask the user had, and waited for.
#include "host/processes.hpp"
#include "host/posix/descriptors.hpp"
#include "host/posix/stop_state.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {

using namespace posix;

namespace {

// A command of words and blanks alone, such as "emacs -nw", means the same
// to the shell as its words: it is started without one, so that no shell
// stands between the editor and the keys it takes (a line editor goes on
// after Ctrl-C; the shell would die of it).  The words are split in place
// of the blanks; at most eight are taken so.
constexpr const char shell_syntax[] = "|&;<>()$`\\\"'*?[]#~=%{}!\n";
constexpr int most_words = 8;

bool plain_words(const char* command, char* copy, char** words) noexcept
{
    if (command[std::strcspn(command, shell_syntax)] != '\0')
        return false;
    std::strcpy(copy, command);
    int n = 0;
    for (char* word = std::strtok(copy, " \t"); word != nullptr; word = std::strtok(nullptr, " \t")) {
        if (n == most_words)
            return false;
        words[n++] = word;
    }
    words[n] = nullptr;
    return n > 0;
}

} // namespace

bool editors_take_several() noexcept
{
    return true;
}

const char* plain_editor() noexcept
{
    return "vi";
}

// As git runs an editor: a command of plain words is started itself, found
// on the PATH; any other, and one whose first word is no program on the
// PATH (a word of the shell's own, such as exec), is read by the shell,
// and "$@" hands the arguments on, each as one word whatever it holds.
// Both word lists are made before the fork.  The editor starts with the
// umask and the signal actions that fmedit was given.
int run_command(const char* command, const char* const* arguments, std::size_t count) noexcept
{
    const std::size_t n = std::strlen(command) + sizeof " \"$@\"";
    auto* script = static_cast<char*>(std::malloc(n));
    auto* copy = static_cast<char*>(std::malloc(n));
    auto* words = static_cast<char**>(std::malloc((most_words + count + 1) * sizeof(char*)));
    auto* shell = static_cast<char**>(std::malloc((count + 5) * sizeof(char*)));
    if (script == nullptr || copy == nullptr || words == nullptr || shell == nullptr) {
        std::free(script);
        std::free(copy);
        std::free(words);
        std::free(shell);
        return -1;
    }
    std::snprintf(script, n, "%s \"$@\"", command);
    const bool plain = plain_words(command, copy, words);
    int k = 0;
    while (plain && words[k] != nullptr)
        ++k;
    const char* lead[] = {"sh", "-c", script, command};
    for (std::size_t i = 0; i < 4; ++i)
        shell[i] = const_cast<char*>(lead[i]);
    for (std::size_t i = 0; i < count; ++i) {
        words[k + static_cast<int>(i)] = const_cast<char*>(arguments[i]);
        shell[4 + i] = const_cast<char*>(arguments[i]);
    }
    words[k + static_cast<int>(count)] = nullptr;
    shell[4 + count] = nullptr;
    set_stop(2, SIG_IGN);
    set_stop(3, SIG_IGN);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int i = 0; i < 4; ++i)
            ::sigaction(stops[i], &before[i], nullptr);
        ::sigaction(SIGXFSZ, &file_size_before, nullptr);
        ::umask(umask_before);
        if (plain) {
            ::execvp(words[0], words);
            if (errno != ENOENT)
                ::_exit(127);
        }
        ::execv("/bin/sh", shell);
        ::_exit(127);
    }
    int status = 0;
    pid_t done = -1;
    if (pid > 0) {
        do
            done = ::waitpid(pid, &status, 0);
        while (done < 0 && errno == EINTR);
    }
    set_stop(2, note);
    set_stop(3, note);
    std::free(script);
    std::free(copy);
    std::free(words);
    std::free(shell);
    if (done < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In single quotes, which keep every byte as it is but the quote itself,
// written as '\'' (the quotes closed, the quote escaped, opened again).
const char* shell_word(const char* name) noexcept
{
    const std::size_t n = std::strlen(name);
    if (n > 0 && std::strspn(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%+,-./:=@_") == n)
        return name;
    std::size_t quotes = 0;
    for (const char* p = name; *p != '\0'; ++p)
        quotes += *p == '\'' ? 1 : 0;
    auto* word = static_cast<char*>(std::malloc(n + 3 * quotes + 3));
    if (word == nullptr)
        return name;
    char* out = word;
    *out++ = '\'';
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\'') {
            std::memcpy(out, "'\\''", 4);
            out += 4;
        } else {
            *out++ = *p;
        }
    }
    *out++ = '\'';
    *out = '\0';
    return word;
}

// The editors read a text to its end, Ctrl-Z or not.
bool editors_stop_at_ctrl_z() noexcept
{
    return false;
}

} // namespace host
