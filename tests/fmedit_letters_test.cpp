// fmedit with an editor that works in UTF-8: each byte of the record's code
// page shown as its character and taken back as its byte, on every host
// that converts; every text that cannot go back refused with its line, the
// record as it was and the edit kept; the code page as the user chose it.
#include "fmedit.hpp"

#ifdef _WIN32
#include <cwchar>
#include <windows.h>
#endif

namespace {

using namespace testing_support;

// A run in a UTF-8 locale (Windows always is), with the code page of the
// variable, or none when page is nullptr, and the further changes given.
start_options in_utf8(const char* page, std::vector<std::string> more = {})
{
    start_options how;
    how.environment = {"LC_ALL=C.UTF-8", page != nullptr ? std::string("FMEDIT_CODE_PAGE=") + page
                                                         : std::string("FMEDIT_CODE_PAGE")};
    how.environment.insert(how.environment.end(), more.begin(), more.end());
    return how;
}

// The characters of the bytes 0x80 to 0xFF but the field mark, in UTF-8, as
// the published mappings of each code page give them.
// Each is named by its number.
struct page {
    const char* name;
    const char* high;
};

const page pages[] = {
    {"437", "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²\u00A0"},
    {"737", "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρσςτυφχψ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀ωάέήϊίόύϋώΆΈΉΊΌΎΏ±≥≤ΪΫ÷≈°∙·√ⁿ²\u00A0"},
    {"775", "ĆüéāäģåćłēŖŗīŹÄÅÉæÆōöĢ¢ŚśÖÜø£Ø×¤ĀĪóŻżź”¦©®¬½¼Ł«»░▒▓│┤ĄČĘĖ╣║╗╝ĮŠ┐└┴┬├─┼ŲŪ╚╔╩╦╠═╬Žąčęėįšųūž┘┌█▄▌▐▀ÓßŌŃõÕµńĶķĻļņĒŅ’\u00AD±“¾¶§÷„°∙·¹³²\u00A0"},
    {"850", "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²\u00A0"},
    {"852", "ÇüéâäůćçłëŐőîŹÄĆÉĹĺôöĽľŚśÖÜŤťŁ×čáíóúĄąŽžĘę¬źČş«»░▒▓│┤ÁÂĚŞ╣║╗╝Żż┐└┴┬├─┼Ăă╚╔╩╦╠═╬¤đĐĎËďŇÍÎě┘┌█▄ŢŮ▀ÓßÔŃńňŠšŔÚŕŰýÝţ´\u00AD˝˛ˇ˘§÷¸°¨˙űŘř\u00A0"},
    {"855", "ђЂѓЃёЁєЄѕЅіІїЇјЈљЉњЊћЋќЌўЎџЏюЮъЪаАбБцЦдДеЕфФгГ«»░▒▓│┤хХиИ╣║╗╝йЙ┐└┴┬├─┼кК╚╔╩╦╠═╬¤лЛмМнНоОп┘┌█▄Пя▀ЯрРсСтТуУжЖвВьЬ№\u00ADыЫзЗшШэЭщЩчЧ§\u00A0"},
    {"858", "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈ€ÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²\u00A0"},
    {"860", "ÇüéâãàÁçêÊèÍÔìÃÂÉÀÈôõòÚùÌÕÜ¢£Ù₧ÓáíóúñÑªº¿Ò¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²\u00A0"},
    {"861", "ÇüéâäàåçêëèÐðÞÄÅÉæÆôöþûÝýÖÜø£Ø₧ƒáíóúÁÍÓÚ¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²\u00A0"},
    {"862", "אבגדהוזחטיךכלםמןנסעףפץצקרשת¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²\u00A0"},
    {"863", "ÇüéâÂà¶çêëèïî‗À§ÉÈÊôËÏûù¤ÔÜ¢£ÙÛƒ¦´óú¨¸³¯Î⌐¬½¼¾«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²\u00A0"},
    {"865", "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø₧ƒáíóúñÑªº¿⌐¬½¼¡«¤░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²\u00A0"},
    {"866", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤\u00A0"},
};

// The code page fmedit takes when none is given: on Windows the OEM code
// page of the user's locale, as the locale's own settings give it, else
// 437.
std::string system_page()
{
#ifdef _WIN32
    wchar_t page[8] = {};
    ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IDEFAULTCODEPAGE, page, 8);
    return std::to_string(std::wcstoul(page, nullptr, 10));
#else
    return "437";
#endif
}

// Wine's converter has no code page 858, which Windows has; there fmedit
// says that it cannot convert it.
bool converter_lacks(const std::string& page)
{
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return page == "858" && ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    (void)page;
    return false;
#endif
}

// The character of the byte b from 0x80 up in a code page, in UTF-8.
std::string high_character(const page& p, int b)
{
    const std::string high = p.high;
    std::size_t at = 0;
    for (int i = 0x80; i < b; ++i) {
        if (i == 0xFE)
            continue;
        do
            ++at;
        while (at < high.size() && (static_cast<unsigned char>(high[at]) & 0xC0) == 0x80);
    }
    std::size_t end = at + 1;
    while (end < high.size() && (static_cast<unsigned char>(high[end]) & 0xC0) == 0x80)
        ++end;
    return high.substr(at, end - at);
}

std::string high_bytes()
{
    std::string bytes;
    for (int b = 0x80; b < 0x100; ++b) {
        if (b != 0xFE)
            bytes += static_cast<char>(b);
    }
    return bytes;
}

std::string low_bytes()
{
    std::string bytes;
    for (int b = 0; b < 0x80; ++b) {
        if (b != '\r' && b != '\n' && b != 0x1A)
            bytes += static_cast<char>(b);
    }
    return bytes;
}

// A run on dir/rec, which holds before, with an editor that saves edited,
// in a UTF-8 locale with the code page page.
outcome saved(const temp_dir& dir, const std::string& before, const std::string& edited, const char* page)
{
    write_file(dir / "rec", before);
    write_file(dir / "edited", edited);
    return edit(dir, {dir / "rec"}, editor_command(dir, 0, true), in_utf8(page));
}

// Every byte a field may hold is shown as its code page's character and,
// in a text that comes back as it was shown, is the same byte again; the
// same characters typed into a record land as those bytes (the record mark
// where the record held one).
CASE_TABLE(Letters, page);

TEST_P(Letters, EveryByteAsItsCharacterAndBack)
{
    const page& p = GetParam();
    temp_dir dir;
    const std::string record = dir / "rec";
    const std::string bytes = high_bytes() + "\xfe" + low_bytes() + "\xfe\xfe" "END";
    write_file(record, bytes);
    outcome o = edit(dir, {record}, editor_command(dir, 0, false), in_utf8(p.name));
    if (converter_lacks(p.name)) {
        EXPECT_EQ(o.status, 255);
        EXPECT_EQ(o.err, "Code page " + std::string(p.name) +
                             " cannot be converted on this system; --code-page=none edits the record's bytes as "
                             "they are\r\n");
        EXPECT_TRUE(nothing_left(dir));
        return;
    }
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Record file " + record + " is unchanged\r\n");
    EXPECT_EQ(read_file(dir / "seen"), text_mark() + p.high + "\r\n" + low_bytes() + "\r\n\r\nEND\r\n");
    EXPECT_EQ(read_file(record), bytes);

    o = saved(dir, "ID\xfe" "NAME\xff", std::string("ID\r\nNAME ") + p.high + "\r\n", p.name);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(record), "ID\xfe" "NAME " + high_bytes());
    EXPECT_TRUE(nothing_left(dir));
}

INSTANTIATE_TEST_SUITE_P(CodePages, Letters, ::testing::ValuesIn(pages), case_name);

// A letter and a value mark typed, where the record had neither; a byte
// order mark in front, as Notepad writes it, is no part of the text; the
// line ends of any kind, the last one left out or not.
struct typed_case {
    const char* name;
    const char* page;
    const char* edited;
    std::string after;
};

CASE_TABLE(Typed, typed_case);

TEST_P(Typed, AsTheEditorSavesThem)
{
    const typed_case& c = GetParam();
    temp_dir dir;
    const std::string record = dir / "rec";
    outcome o = saved(dir, "ID\xfe" "NAME", c.edited, c.page);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "FMEDIT completed\r\n");
    EXPECT_EQ(read_file(record), c.after);
    EXPECT_TRUE(nothing_left(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Letters, Typed,
    ::testing::Values(
        typed_case{"HeleneIn437", "437", "ID\r\nH\u00e9l\u00e8ne\u00b2Jos\u00e9\r\n",
                   "ID\xfe" "H\x82l\x8an" "e\xfd" "Jos\x82"},
        typed_case{"HeleneIn850", "850", "ID\r\nH\u00e9l\u00e8ne\u00b2\u00d5\r\n", "ID\xfe" "H\x82l\x8an" "e\xfd\xe5"},
        typed_case{"CyrillicIn866", "866", "ID\r\n\u0416\u0451\r\n", "ID\xfe\x86\xf1"},
        typed_case{"ByteOrderMark", "437", "\xef\xbb\xbfID\r\nRen\u00e9\r\n", "ID\xfe" "Ren\x82"},
        typed_case{"LfLineEndsNoFinalOne", "437", "ID\nRen\u00e9\n\nX", "ID\xfe" "Ren\x82\xfe\xfe" "X"}),
    case_name);

// --show gives the letters as the editor is shown them, but for the byte
// order mark that opens a text for Windows's editors.
TEST(Letters, ShownOnStandardOutput)
{
    temp_dir dir;
    write_file(dir / "rec", "ID\xfe" "Ren\x82\xfd" "X\x1a^Z\r^M\n^J");
    outcome o = edit(dir, {"--show", dir / "rec"}, editor_command(dir, 0, false), in_utf8("437"));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "ID\nRen\u00e9\u00b2X\u241a^Z\u240d^M\u240a^J\n");
}

// A kept edit is taken up again with the letters of the run that kept it,
// whatever the code page and the locale of the run that goes on with it;
// a code page named otherwise is said to be set aside.
TEST(Letters, AsTheRunThatKeptTheEdit)
{
    temp_dir dir;
    const std::string record = dir / "rec";
    outcome o = saved(dir, "ID\xfe" "X", "ID\r\nRen\u00e9 \u20ac\r\n", "437");
    const std::string text = kept_text(o.err);
    ASSERT_EQ(o.status, 255) << o.err;
    write_file(dir / "edited", "ID\r\nRen\u00e9 \u00a2\r\n");
    start_options how;
    how.environment = {"LC_ALL=C", "FMEDIT_CODE_PAGE=850"};
    o = edit(dir, {"--resume", text, record}, editor_command(dir, 0, true), how);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "The edit kept in " + text + " is in code page 437, and goes on in it, not in code page 850\r\n")
        << "a code page named otherwise is named";
    EXPECT_EQ(read_file(record), "ID\xfe" "Ren\x82 \x9b");
    EXPECT_TRUE(nothing_left(dir));
}

// What has no byte in the code page, or is not UTF-8, is refused with the
// line it is on, never given a look-alike's byte: the record stays as it
// was and the edited text is kept.
struct unmapped_case {
    const char* name;
    const char* edited;
    const char* why;
};

CASE_TABLE(Unmapped, unmapped_case);

TEST_P(Unmapped, IsRefusedWithItsLine)
{
    const unmapped_case& c = GetParam();
    temp_dir dir;
    const std::string record = dir / "rec";
    outcome o = saved(dir, "ID\xfe" "NAME\xfd" "X", c.edited, "437");
    const std::string text = kept_text(o.err);
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, kept_message(c.why, record, text));
    EXPECT_EQ(read_file(text), c.edited);
    EXPECT_EQ(read_file(record), "ID\xfe" "NAME\xfd" "X");
    EXPECT_FALSE(exists((host_path(text).parent_path() / "edited.rec").u8string())) << "what was joined goes";
}

INSTANTIATE_TEST_SUITE_P(
    Letters, Unmapped,
    ::testing::Values(
        unmapped_case{"Euro", "ID\r\nRen\u00e9 \u20ac\r\n", "Line 2 of the edited text holds U+20AC (\u20ac), which code page 437 has no byte for"},
        unmapped_case{"Cjk", "\u65e5\r\n", "Line 1 of the edited text holds U+65E5 (\u65e5), which code page 437 has no byte for"},
        unmapped_case{"Emoji", "ID\r\n\r\n\U0001F600\r\n", "Line 3 of the edited text holds U+1F600 (\U0001F600), which code page 437 has no byte for"},
        unmapped_case{"Decomposed", "ID\r\nRene\u0301\r\n", "Line 2 of the edited text holds U+0301 (\u0301), which code page 437 has no byte for"},
        unmapped_case{"ByteOrderMarkInside", "ID\r\n\xef\xbb\xbfX\r\n", "Line 2 of the edited text holds U+FEFF (\xef\xbb\xbf), which code page 437 has no byte for"},
        unmapped_case{"Replacement", "ID\r\nRen\xef\xbf\xbd\r\n", "Line 2 of the edited text holds U+FFFD (\xef\xbf\xbd), which code page 437 has no byte for"},
        unmapped_case{"FieldMarkTyped", "ID\r\nNA\u25a0ME\r\n", "Line 2 of the edited text holds U+25A0 (\u25a0), the field mark of code page 437, inside a line"},
        unmapped_case{"NoBreakSpacePasted", "ID\r\nNAME\u00b2X\r\n\r\nA\u00a0B\r\n", "Line 4 of the edited text holds U+00A0 (\u00a0), the record mark of code page 437, which the record did not hold"},
        unmapped_case{"Latin1", "ID\r\nH\xe9l\xe8ne\r\n", "Line 2 of the edited text holds the byte 0xE9, which is not UTF-8: save the text as UTF-8"},
        unmapped_case{"TheCodePageItself", "ID\r\nRen\x82\r\n", "Line 2 of the edited text holds the byte 0x82, which is not UTF-8: save the text as UTF-8"},
        unmapped_case{"Surrogate", "ID\r\n\xed\xa0\x80\r\n", "Line 2 of the edited text holds the byte 0xED, which is not UTF-8: save the text as UTF-8"},
        unmapped_case{"Overlong", "\xc0\xaf\r\n", "Line 1 of the edited text holds the byte 0xC0, which is not UTF-8: save the text as UTF-8"},
        unmapped_case{"CutShortAtTheEnd", "ID\r\nRen\xc3", "Line 2 of the edited text holds the byte 0xC3, which is not UTF-8: save the text as UTF-8"}),
    case_name);

// The command line: the options, with the record in the place of an empty
// first one, else after them.
std::vector<std::string> with_record(std::vector<std::string> args, const std::string& record)
{
    if (!args.empty() && args[0].empty())
        args[0] = record;
    else
        args.push_back(record);
    return args;
}

// The option comes first, then the variable, then the system's own code
// page; none shows the bytes.  The byte 0x9B is a letter of its own in
// each code page here.
struct choice_case {
    const char* name;
    std::vector<std::string> options;
    const char* variable;
    std::string seen; // "" for the system's code page
    bool converted = true;
};

CASE_TABLE(CodePage, choice_case);

TEST_P(CodePage, AsTheUserChoseIt)
{
    const choice_case& c = GetParam();
    temp_dir dir;
    const std::string record = dir / "rec";
    write_file(record, "\x9b");
    const std::vector<std::string> args = with_record(c.options, record);
    std::string seen = c.seen;
    for (const page& p : pages) {
        if (seen.empty() && p.name == system_page())
            seen = high_character(p, 0x9B) + "\r\n";
    }
    outcome o = edit(dir, args, editor_command(dir, 0, false), in_utf8(c.variable));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir / "seen"), (c.converted ? text_mark() : "") + seen);
    EXPECT_EQ(read_file(record), "\x9b");
}

INSTANTIATE_TEST_SUITE_P(
    Chosen, CodePage,
    ::testing::Values(choice_case{"Option", {"--code-page=850"}, "866", "\u00f8\r\n"},
                      choice_case{"OptionAsTwoWords", {"--code-page", "866"}, nullptr, "\u042b\r\n"},
                      choice_case{"Variable", {}, "CP850", "\u00f8\r\n"},
                      choice_case{"None", {"--code-page=none"}, "850", "\x9b\r\n", false},
                      choice_case{"NoneInTheVariable", {}, "none", "\x9b\r\n", false},
                      choice_case{"OptionAfterTheName", {"", "--code-page=866"}, nullptr, "\u042b\r\n"},
                      choice_case{"TheSystemsOr437", {}, nullptr, ""}),
    case_name);

// A code page that cannot be shown, or an option fmedit does not know, is
// refused before anything is read: no editor, nothing made.
struct refused_page {
    const char* name;
    std::vector<std::string> options;
    const char* variable;
    std::string err;
};

CASE_TABLE(RefusedPage, refused_page);

TEST_P(RefusedPage, BeforeAnythingIsRead)
{
    const refused_page& c = GetParam();
    temp_dir dir;
    const std::string record = dir / "rec";
    write_file(record, "\x9b");
    const std::vector<std::string> args = with_record(c.options, record);
    outcome o = edit(dir, args, editor_command(dir, 0, false), in_utf8(c.variable));
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
    EXPECT_FALSE(exists(dir / "seen"));
    EXPECT_TRUE(nothing_left(dir));
}

const std::string supported = "; use 437, 737, 775, 850, 852, 855, 858, 860, 861, 862, 863, 865, 866 or none\r\n";

INSTANTIATE_TEST_SUITE_P(
    CodePage, RefusedPage,
    ::testing::Values(
        refused_page{"Windows1252", {"--code-page=1252"}, nullptr, "Code page 1252 from --code-page is not supported" + supported},
        refused_page{"NotANumber", {"--code-page=latin1"}, "437", "Code page latin1 from --code-page is not supported" + supported},
        refused_page{"Empty", {"--code-page="}, nullptr, "Option --code-page needs a code page\r\n" + edit_usage()},
        refused_page{"BytesWithoutCharacters", {}, "857", "Code page 857 from FMEDIT_CODE_PAGE is not supported" + supported},
        refused_page{"UnknownOption", {"-c", "437"}, nullptr, "Unknown option -c\r\n" + edit_usage()},
        refused_page{"OptionWithoutItsValue", {"", "--code-page"}, nullptr,
                     "Option --code-page needs a code page\r\n" + edit_usage()}),
    case_name);

} // namespace
