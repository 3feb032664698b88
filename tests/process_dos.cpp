/*
 * Runs a program under DOS in an emulator and gives the tests the same outcome as a native run.
 * run() writes the environment, folder and arguments into a batch file with names in DOS spelling;
 * dos() puts the programs on a stage folder, starts DOSBox or the Python session script in a child
 * process, and reads the result files left on the stage. run() then turns the DOS names in the
 * output back into the ones the test gave. The drive letters depend on FMCONVERT_DOS_IMAGE, so it
 * must not change between building a batch and running it.
 */
#include "process_dos.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr uid_t nobody = 65534;

const char* const config =
    "[sdl]\noutput=surface\n"
    "[dosbox]\nmemsize=16\n"
    "[cpu]\ncore=dynamic\ncycles=max\n"
    "[mixer]\nnosound=true\n"
    "[sblaster]\nsbtype=none\n"
    "[gus]\ngus=false\n"
    "[speaker]\npcspeaker=false\ntandy=off\n"
    "[midi]\nmpu401=none\n"
    "[dos]\nxms=false\nems=false\numb=false\n";

std::string base_folder()
{
    std::string base = std::filesystem::temp_directory_path().string();
    // dos_name() expects a '/' right after the base. With "/tmp/" as the base, "/tmp/x" would fail
    // that check and stay untranslated. A lone "/" is kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

std::string file_name(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The emulator creates files under upper-case names; the tests name them
// in lower case, which DOS does not tell apart.
void lower_created_names(const std::filesystem::path& folder)
{
    // With an error code a failed step ends the walk instead of throwing. The paths are gathered
    // first, so that no rename disturbs the walk.
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        found.push_back(it->path());
    // The walk gives a folder before its contents. Reversed, SUB/A.TXT is renamed before SUB,
    // while its path still holds.
    std::reverse(found.begin(), found.end());
    for (const auto& p : found) {
        std::string name = p.filename().string();
        // Only names with an upper-case letter and no lower-case one are changed; "123" and "Abc"
        // stay as they are.
        if (std::none_of(name.begin(), name.end(), [](unsigned char c) { return std::isupper(c); }) ||
            std::any_of(name.begin(), name.end(), [](unsigned char c) { return std::islower(c); }))
            continue;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // A rename would replace an existing file of the lower-case name, so such a pair is left
        // alone.
        if (!std::filesystem::exists(p.parent_path() / name, ec))
            std::filesystem::rename(p, p.parent_path() / name, ec);
    }
}

// The boot floppy image of the DOS kernel the programs are run on under
// qemu (FreeDOS or MS-DOS 4.00), else null: they are run in DOSBox.
const char* kernel_image()
{
    const char* image = std::getenv("FMCONVERT_DOS_IMAGE");
    return image != nullptr && *image != 0 ? image : nullptr;
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string dos_name(const std::string& name)
{
    const std::string base = base_folder();
    // The character after the base must be a '/' or the end: with base /tmp, /tmp/ab/src becomes
    // C:\ab\src, but /tmpfile is returned unchanged.
    if (name.compare(0, base.size(), base) != 0 || (name.size() > base.size() && name[base.size()] != '/'))
        return name;
    std::string d = "C:" + name.substr(base.size());
    // "C:" alone means the current folder of the drive, not its root.
    if (d == "C:")
        d = "C:\\";
    std::replace(d.begin(), d.end(), '/', '\\');
    return d;
}

std::string stage_drive()
{
    return kernel_image() != nullptr ? "A:" : "E:";
}

std::string floppy_drive()
{
    // Under qemu the stage already takes A:, so the session's floppy moves to B:.
    return kernel_image() != nullptr ? "B:" : "A:";
}

std::string host_program(const std::string& program)
{
    // The folder is dropped because dos() copies each program to the root of the stage under its
    // bare file name.
    return stage_drive() + "\\" + file_name(program);
}

outcome dos(const temp_dir& stage, const dos_session& session)
{
    namespace fs = std::filesystem;
    // The emulator may run as nobody and must still be able to create its result files here.
    fs::permissions(stage.path(), fs::perms::all);
    for (const std::string& p : session.programs) {
        fs::copy_file(p, stage.path() / file_name(p), fs::copy_options::overwrite_existing);
        fs::permissions(stage.path() / file_name(p), fs::perms::owner_all | fs::perms::group_exec |
                                                         fs::perms::others_exec | fs::perms::others_read);
    }
    write_file(stage / "T.BAT", "@echo off\r\n" + session.batch);

    // A session that hangs is ended after 150 seconds, and killed 5 seconds later if it is still
    // there. Its exit status is then not 0, which counts below as not run to the end.
    std::vector<std::string> args = {"timeout", "-k", "5", "150"};
    if (const char* image = kernel_image()) {
        args.insert(args.end(), {PYTHON3_PATH, "-B", DOS_SESSION_PATH, image, stage.name()});
        if (!session.folder.empty())
            args.insert(args.end(), {"--folder", session.folder});
        if (!session.floppy.empty())
            args.insert(args.end(), {"--floppy", session.floppy});
    } else {
        write_file(stage / "dosbox.conf", config);
        args.insert(args.end(), {"dosbox", "-conf", stage / "dosbox.conf", "-c", "mount c " + base_folder(),
                                 "-c", "mount e " + stage.name()});
        if (!session.floppy.empty())
            args.insert(args.end(), {"-c", "imgmount a " + session.floppy + " -t floppy"});
        // These follow the mounts, which they need. The final exit closes DOSBox, which would
        // otherwise wait at its prompt until the timeout.
        for (const char* c : {"c:", "call E:\\T.BAT", "exit"})
            args.insert(args.end(), {"-c", c});
    }
    // DOSBox has its host's access rights; a DOS kernel is given them as
    // read-only attributes.
    const bool as_nobody = session.as_ordinary_user && ::geteuid() == 0 && kernel_image() == nullptr;
    // The log stays off the stage, whose files the session puts on DOS's disk.
    temp_dir logs;
    const std::string log = logs / "session.log";
    pid_t pid = ::fork();
    if (pid == 0) {
        // The log is opened before the change of user, so nobody needs no right to create it.
        int in_fd = ::open("/dev/null", O_RDONLY);
        int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in_fd < 0 || log_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(log_fd, 1) < 0 || ::dup2(log_fd, 2) < 0)
            ::_exit(120);
        // The groups go first, since after setuid the process no longer has the right to change
        // them.
        if (as_nobody && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(121);
        ::setenv("HOME", stage.name().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The pointers lead into args, which must stay unchanged until execvp; the list has to end
        // with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(122);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The status stays -1 unless the emulator ended with 0 and STATUS.TXT holds a number, so a
    // broken session cannot pass for a program's own exit.
    outcome o{-1, read_file(stage / "OUT.TXT"), read_file(stage / "ERR.TXT")};
    const std::string code = read_file(stage / "STATUS.TXT");
    const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended && !code.empty())
        o.status = std::stoi(code);
    if (!ended)
        std::fprintf(stderr, "The emulator did not run the batch to its end:\n%s", read_file(log).c_str());
    return o;
}

// The program runs under RUN.COM, which catches both of its channels and
// its status; the names are shown to the test as it gave them.
outcome run(const temp_dir& dir, const std::string& program, const std::vector<std::string>& args,
            const start_options& how)
{
    if (how.file_size != 0 || how.output >= 0)
        std::abort(); // POSIX only
    temp_dir stage;
    dos_session s;
    s.programs = {DOS_RUN_PATH, program};
#ifdef DOS_EDITOR_PATH
    s.programs.push_back(DOS_EDITOR_PATH);
#endif
    // Each change of the environment as a SET line, the names of this
    // machine in it as DOS spells them.
    for (const std::string& change : how.environment) {
        // Without a '=' the whole change is the name and the value stays empty: "SET NAME=" takes
        // the variable away in DOS.
        const std::size_t eq = change.find('=');
        std::string name = change.substr(0, eq);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        std::string value;
        if (eq != std::string::npos) {
            const std::string words = change.substr(eq + 1);
            // Each word between blanks is translated by itself: with base /tmp, "-x /tmp/a"
            // becomes "-x C:\a". The bound includes the size, so a blank at the end is kept.
            for (std::size_t at = 0; at <= words.size();) {
                std::size_t end = words.find(' ', at);
                if (end == std::string::npos)
                    end = words.size();
                value += (at == 0 ? "" : " ") + dos_name(words.substr(at, end - at));
                at = end + 1;
            }
        }
        s.batch += "SET " + name + "=" + value + "\r\n";
    }
    s.folder = dir.name();
    s.as_ordinary_user = how.as_ordinary_user;
    // CD does not change the drive; this works because the batch starts on C:.
    if (!how.folder.empty())
        s.batch += "CD " + dos_name(how.folder) + "\r\n";
    s.batch += host_program(DOS_RUN_PATH) + " " + host_program(program);
    std::vector<std::pair<std::string, std::string>> names;
    for (const std::string& a : args) {
        // Both spellings are kept, to undo the translation in the output.
        names.emplace_back(dos_name(a), a);
        s.batch += " " + names.back().first;
    }
    s.batch += "\r\n";
    outcome o = dos(stage, s);
    // Longer names go first. If C:\d were replaced before C:\d\src, the text would become
    // /tmp/d\src and the longer name would no longer be found.
    std::sort(names.begin(), names.end(),
              [](const auto& x, const auto& y) { return x.first.size() > y.first.size(); });
    for (const auto& [dos, typed] : names) {
        if (dos != typed) {
            replace_all(o.out, dos, typed);
            replace_all(o.err, dos, typed);
        }
    }
    // fmedit names the files it made, which the tests read here.
    if (file_name(program) == "FMEDIT.COM") {
        o.out = as_test_names(o.out);
        o.err = as_test_names(o.err);
    }
    lower_created_names(dir.path());
    return o;
}

std::string command_word(const std::string& name)
{
    return dos_name(name);
}

std::string typed_word(const std::string& name)
{
    return name;
}

bool eight_three_names()
{
    return true;
}

// Every name on C: ends at a blank, a line end or a semicolon; the tests
// name their files in lower case, and DOS does not tell cases apart.
std::string as_test_names(const std::string& text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t found = text.find("C:\\", at);
        if (found == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, found - at);
        // The search cannot stop inside "C:\", so each round moves forward.
        std::size_t end = text.find_first_of(" \r\n;", found);
        if (end == std::string::npos)
            end = text.size();
        // Skipping two characters drops "C:" but keeps the backslash: with base /tmp, C:\AB\X.TXT
        // ends as /tmp/ab/x.txt.
        std::string name = base_folder() + text.substr(found + 2, end - found - 2);
        std::replace(name.begin(), name.end(), '\\', '/');
        // Only the part after the base is lowered, since case counts in this machine's own path.
        std::transform(name.begin() + static_cast<std::ptrdiff_t>(base_folder().size()), name.end(),
                       name.begin() + static_cast<std::ptrdiff_t>(base_folder().size()),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        out += name;
        // The character that ended the name is copied with the text of the next round.
        at = end;
    }
    return out;
}

} // namespace testing_support
