#include "process.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <utility>
#include <vector>

namespace testing_support {

namespace {

std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

// A program built on a POSIX host and run under wine has a POSIX path,
// which wine shows as drive Z:.
std::wstring program_path(const std::string& program)
{
    std::wstring w = widen(program);
    if (!w.empty() && w[0] == L'/') {
        for (wchar_t& c : w)
            if (c == L'/')
                c = L'\\';
        w = L"Z:" + w;
    }
    return w;
}

// One argument as the system's rules for splitting a command line read it
// back: quoted when it holds a blank or a quote, with the backslashes
// before a quote and at the end doubled.
std::wstring quote(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring q = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        q += c;
    }
    q.append(2 * slashes, L'\\');
    return q + L"\"";
}

HANDLE inheritable(const std::wstring& name, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

// The read-only attribute holds for every user.
int as_ordinary_user(int (*f)(const std::string&), const std::string& arg)
{
    return f(arg);
}

std::string host_program(const std::string& program)
{
    const std::wstring w = program_path(program);
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

outcome run(const temp_dir& dir, const std::string& program, const std::vector<std::string>& args,
            const start_options& how)
{
    if (how.file_size != 0 || how.output >= 0)
        std::abort(); // POSIX only
    const std::string out = dir / ".stdout";
    const std::string err = dir / ".stderr";
    std::wstring command = quote(program_path(program));
    for (const std::string& a : args)
        command += L" " + quote(widen(a));

    HANDLE in_h = inheritable(how.input.empty() ? std::wstring(L"NUL") : widen(how.input), GENERIC_READ, OPEN_EXISTING);
    HANDLE out_h = inheritable(widen(out), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err_h = inheritable(widen(err), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_h;
    si.hStdOutput = out_h;
    si.hStdError = err_h;
    PROCESS_INFORMATION pi{};
    // The program inherits this process's environment, changed for the run
    // in a block of its own: runs started at once from several threads
    // each get their own changes.
    std::vector<std::wstring> variables;
    if (wchar_t* all = ::GetEnvironmentStringsW()) {
        for (const wchar_t* v = all; *v != L'\0'; v += std::wcslen(v) + 1)
            variables.emplace_back(v);
        ::FreeEnvironmentStringsW(all);
    }
    for (const std::string& change : how.environment) {
        const std::size_t eq = change.find('=');
        const std::wstring name = widen(change.substr(0, eq)) + L"=";
        variables.erase(std::remove_if(variables.begin(), variables.end(),
                                       [&](const std::wstring& v) {
                                           return ::_wcsnicmp(v.c_str(), name.c_str(), name.size()) == 0;
                                       }),
                        variables.end());
        if (eq != std::string::npos)
            variables.push_back(widen(change));
    }
    std::wstring block;
    for (const std::wstring& v : variables)
        block += v + L'\0';
    block += L'\0';
    int status = -2; // the program could not be started
    const std::wstring folder = widen(how.folder);
    // Under load wine sometimes fails to start a program that is there;
    // the start is tried again, and said, but never the run of a program
    // that started.
    bool started = false;
    for (int tries = 1; !started && tries <= 3; ++tries) {
        started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                   block.data(), folder.empty() ? nullptr : folder.c_str(), &si, &pi);
        if (!started)
            std::fprintf(stderr, "run: %s was not started (error %lu, try %d of 3)\n", program.c_str(),
                         static_cast<unsigned long>(::GetLastError()), tries);
    }
    if (started) {
        ::WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(pi.hProcess, &code))
            status = static_cast<int>(code);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
    }
    ::CloseHandle(in_h);
    ::CloseHandle(out_h);
    ::CloseHandle(err_h);
    outcome o{status, read_file(out), read_file(err)};
    std::error_code ec;
    std::filesystem::remove(host_path(out), ec);
    std::filesystem::remove(host_path(err), ec);
    return o;
}

} // namespace testing_support
