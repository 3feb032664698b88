/*
 * Runs a program as a child process and catches its output in two files in the test's folder. The
 * redirections, folder, environment, user and size limit are set between fork and exec, so the
 * test process itself keeps its own. The parent waits, reads both files and deletes them. Their
 * names are fixed, so runs that share a folder must follow one another.
 */
#include "process.hpp"

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr uid_t nobody = 65534;

// Makes this process, a child, the ordinary user nobody, with no other
// groups; false when the system refuses.
bool become_nobody()
{
    // setuid comes last, because it gives up the right to change the groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

} // namespace

void change_environment(const std::vector<std::string>& changes)
{
    for (const std::string& change : changes) {
        // The first '=' divides: "A=b=c" sets A to "b=c", and "A=" sets it to an empty value
        // rather than removing it.
        const std::size_t eq = change.find('=');
        if (eq == std::string::npos)
            ::unsetenv(change.c_str());
        else
            ::setenv(change.substr(0, eq).c_str(), change.c_str() + eq + 1, 1);
    }
}

int as_ordinary_user(int (*f)(const std::string&), const std::string& arg)
{
    if (::geteuid() != 0)
        return f(arg);
    pid_t pid = ::fork();
    if (pid == 0) {
        // A refusal gives 255, the same as an f that returns 255. _exit keeps the child from
        // running the exit handlers and flushing the buffers it copied from the tests.
        if (!become_nobody())
            ::_exit(255);
        ::_exit(f(arg));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string host_program(const std::string& program)
{
    return program;
}

outcome run(const temp_dir& dir, const std::string& program, const std::vector<std::string>& args,
            const start_options& how)
{
    const std::string out = dir / ".stdout";
    const std::string err = dir / ".stderr";
    const bool as_nobody = how.as_ordinary_user && ::geteuid() == 0;
    // The build folder may be closed to an ordinary user: such a run starts
    // a copy of the program in the test's folder, which that user may enter.
    std::string path = program;
    if (as_nobody) {
        path = dir / ".program";
        std::filesystem::copy_file(program, path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        // The files are opened before the changes of folder and user, so relative names count from
        // the tests' folder and the rights are still those of the tests.
        int in_fd = ::open(how.input.empty() ? "/dev/null" : how.input.c_str(), O_RDONLY);
        int out_fd = how.output >= 0 ? how.output : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // The codes 120 to 124 tell which step of the set-up failed; the test sees them as the
        // status.
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
            ::dup2(err_fd, 2) < 0)
            ::_exit(120);
        if (!how.folder.empty() && ::chdir(how.folder.c_str()) != 0)
            ::_exit(124);
        change_environment(how.environment);
        if (as_nobody && !become_nobody())
            ::_exit(121);
        // The limit also holds for the files that catch the program's output.
        if (how.file_size != 0) {
            // The signal is left at its default, as a user's shell leaves it.
            struct rlimit limit = {how.file_size, how.file_size};
            ::signal(SIGXFSZ, SIG_DFL);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(123);
        }
        // The program sees the name it was given, even when a copy is started.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(122);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome o{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    return o;
}

} // namespace testing_support
