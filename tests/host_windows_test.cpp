// The two trickiest pieces of the Windows host, tested on their own: UTF-8
// text to a console, split between calls anywhere, and names as the Win32
// calls take them.
#include "host/windows/console.hpp"
#include "host/windows/names.hpp"

#include <gtest/gtest.h>

#include <cwchar>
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

} // namespace
