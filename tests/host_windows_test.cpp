// The trickiest pieces of the Windows host, tested on their own: UTF-8
// text to a console, split between calls anywhere; names as the Win32
// calls take them; a replace whose second step fails; and a hold that the
// file system cannot give.
#include "host/folders.hpp"
#include "host/records.hpp"
#include "host/windows/console_text.hpp"
#include "host/windows/wide_names.hpp"
#include "host/windows/lock_file.hpp"
#include "host/windows/replace_file.hpp"

#include "cases.hpp"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using host::win32::utf8_tail;
using host::win32::wide_name;

bool is_utf8(const std::string& s)
{
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}

// Every character reaches the console whole, in order, however the calls
// cut its bytes.
TEST(Console, ACharacterSplitBetweenWritesShowsWhole)
{
    const std::vector<std::vector<std::string>> cases = {
        {"plain ", "text"},
        {"caf\xc3", "\xa9!"},                     // two bytes, cut after the first
        {"\xe2", "\x82\xac"},                     // three bytes, cut after the first
        {"\xe2\x82", "\xac" "A"},                 // and after the second
        {"\xf0", "\x9f", "\x98", "\x80"},         // four bytes over four calls
        {"A\xf0\x9f", "\x98\x80" "B\xc3", "\xa9"} // cuts in two characters
    };
    for (const auto& calls : cases) {
        utf8_tail tail;
        std::string whole, shown;
        for (const std::string& call : calls) {
            whole += call;
            const bool ok = tail.pass(reinterpret_cast<const unsigned char*>(call.data()), call.size(),
                                      [&](const unsigned char* p, std::size_t n) {
                                          const std::string run(reinterpret_cast<const char*>(p), n);
                                          EXPECT_TRUE(is_utf8(run)) << "a run cut inside a character";
                                          shown += run;
                                          return true;
                                      });
            EXPECT_TRUE(ok);
        }
        EXPECT_EQ(shown, whole);
    }
}

// A relative name whose full path is too long for the plain form is made
// whole, with the prefix that lifts the limit; a short one stays as typed.
TEST(Names, ALongRelativeNameIsMadeWhole)
{
    wchar_t folder[MAX_PATH + 1];
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH + 1, folder), 0u);
    const std::string part(120, 'n');
    const std::string relative = part + "\\" + part + "\\" + part + "\\rec";
    wide_name name(relative.c_str());
    ASSERT_NE(name.get(), nullptr);
    std::wstring expected = L"\\\\?\\" + std::wstring(folder);
    if (expected.back() != L'\\')
        expected += L'\\';
    expected += std::wstring(relative.begin(), relative.end());
    EXPECT_EQ(std::wstring(name.get()), expected);

    wide_name short_name("rec.txt");
    ASSERT_NE(short_name.get(), nullptr);
    EXPECT_EQ(std::wstring(short_name.get()), L"rec.txt");
}

// What a stand-in for ReplaceFileW does: the error it ends with, whether
// it first moves the old file to the backup name, and which of the files
// it then holds open without sharing their deletion, so that no move of
// theirs can follow.
struct replace_fault {
    const char* name;
    DWORD error;
    bool moved_aside, hold_backup, hold_new;
    host::replaced left;
    const char *target, *source, *backup; // what each name holds after; nullptr: nothing
};

const replace_fault* fault = nullptr;
HANDLE held[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};

HANDLE hold_undeletable(LPCWSTR name)
{
    return ::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL WINAPI failing_replace(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD, LPVOID, LPVOID)
{
    if (fault->moved_aside)
        ::MoveFileW(replaced, backup);
    if (fault->hold_backup)
        held[0] = hold_undeletable(backup);
    if (fault->hold_new)
        held[1] = hold_undeletable(replacement);
    ::SetLastError(fault->error);
    return FALSE;
}

std::string bytes_of(const std::filesystem::path& name)
{
    std::ifstream in(name, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : "(none)";
}

// Each failure of ReplaceFileW leaves both files under their own names,
// the old one under its name again, the new one in its place, or, only
// where neither can be moved, the old one under the backup name; replace
// says which.
CASE_TABLE(Replace, replace_fault);

TEST_P(Replace, WhoseSecondStepFailsSaysWhereEachFileIs)
{
    const replace_fault& c = GetParam();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / (std::string("replace_") + c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::ofstream(dir / "rec", std::ios::binary) << "old";
    std::ofstream(dir / "rec.new", std::ios::binary) << "new";
    const auto previous = host::win32::replace_file;
    host::win32::replace_file = failing_replace;
    fault = &c;
    const host::replaced left = host::replace((dir / "rec.new").u8string().c_str(), (dir / "rec").u8string().c_str(),
                                              (dir / "rec.old").u8string().c_str());
    host::win32::replace_file = previous;
    for (HANDLE& h : held) {
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    EXPECT_EQ(static_cast<int>(left), static_cast<int>(c.left));
    EXPECT_EQ(bytes_of(dir / "rec"), c.target != nullptr ? c.target : "(none)");
    EXPECT_EQ(bytes_of(dir / "rec.new"), c.source != nullptr ? c.source : "(none)");
    EXPECT_EQ(bytes_of(dir / "rec.old"), c.backup != nullptr ? c.backup : "(none)");
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Replace,
    ::testing::Values(
        replace_fault{"OldNotRemoved", ERROR_UNABLE_TO_REMOVE_REPLACED, false, false, false, host::replaced::unchanged,
                      "old", "new", nullptr},
        replace_fault{"NewNotMoved", ERROR_UNABLE_TO_MOVE_REPLACEMENT, false, false, false, host::replaced::unchanged,
                      "old", "new", nullptr},
        replace_fault{"OldAsideGivenItsNameBack", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true, false, false,
                      host::replaced::unchanged, "old", "new", nullptr},
        replace_fault{"OldAsideNewMovedInstead", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true, true, false,
                      host::replaced::done, "new", nullptr, "old"},
        replace_fault{"NeitherMoves", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true, true, true, host::replaced::aside,
                      nullptr, "new", "old"}),
    testing_support::case_name);

DWORD lock_error = ERROR_SUCCESS;

BOOL WINAPI failing_lock(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED)
{
    ::SetLastError(lock_error);
    return FALSE;
}

// A lock that the file system does not offer is not offered, and nothing
// is held; any other error but another run's lock fails the hold.
TEST(Hold, SaysWhetherTheRecordIsHeld)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hold_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::ofstream(dir / "rec") << "A";
    const std::string record = (dir / "rec").u8string();
    host::file opened = host::open_to_hold(record.c_str());
    ASSERT_TRUE(opened.is_open());
    EXPECT_EQ(static_cast<int>(host::hold_open(opened)), static_cast<int>(host::holding::held));
    opened = host::file();
    const host::win32::lock_file_call previous = host::win32::lock_file;
    host::win32::lock_file = failing_lock;
    const struct {
        DWORD error;
        host::holding how;
    } cases[] = {{ERROR_NOT_SUPPORTED, host::holding::not_offered},
                 {ERROR_INVALID_FUNCTION, host::holding::not_offered},
                 {ERROR_ACCESS_DENIED, host::holding::failed},
                 {ERROR_NETWORK_BUSY, host::holding::failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        lock_error = c.error;
        opened = host::open_to_hold(record.c_str());
        EXPECT_EQ(static_cast<int>(host::hold_open(opened)), static_cast<int>(c.how));
        opened = host::file();
    }
    host::win32::lock_file = previous;
    std::filesystem::remove_all(dir);
}

// An edit is held by one run: another open of its file for writing is
// refused for sharing, and reads the process number of the run that holds
// it; once let go, it is held anew.
TEST(Hold, AnEditByOneRunAtATime)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hold_edit_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string name = (dir / "held").u8string();
    host::taking how = host::taking::failed;
    unsigned long holder = 1;
    host::file first = host::hold_edit(host::file(), name.c_str(), how, holder);
    EXPECT_EQ(static_cast<int>(how), static_cast<int>(host::taking::held));
    EXPECT_TRUE(first.is_open());
    host::file second = host::hold_edit(host::file(), name.c_str(), how, holder);
    EXPECT_EQ(static_cast<int>(how), static_cast<int>(host::taking::by_another));
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(holder, ::GetCurrentProcessId());
    first = host::file();
    second = host::hold_edit(host::file(), name.c_str(), how, holder);
    EXPECT_EQ(static_cast<int>(how), static_cast<int>(host::taking::held));
    second = host::file();
    std::filesystem::remove_all(dir);
}

} // namespace
