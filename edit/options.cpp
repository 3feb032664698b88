#include "edit/options.hpp"

#include "edit/letters.hpp"
#include "edit/message.hpp"
#include "edit/say.hpp"
#include "host/code_page.hpp"
#include "host/environment.hpp"
#include "host/folders.hpp"
#include "textstream/console.hpp"

#include <cstring>

namespace edit {

namespace {


// A code page that cannot be shown is refused, named as the user gave it
// and where.
[[noreturn]] void unsupported(const char* name, const char* whose) noexcept
{
    message pages;
    for (unsigned page : supported)
        pages.number(page, 10, 1) << (page == supported[sizeof supported / sizeof supported[0] - 1] ? " or none" : ", ");
    say_line({"Code page ", name, whose, " is not supported; use ", pages.text});
    textstream::exit(255);
}

// Where names are written with backslashes (Windows, DOS), a word that
// starts with a slash is an option to the system's own programs, and /?
// asks for help, as --help does.
bool slash_help(const char* a) noexcept
{
    return host::separator() == '\\' && std::strcmp(a, "/?") == 0;
}

unsigned chosen_code_page(const char* option) noexcept
{
    const char* variable = host::variable("FMEDIT_CODE_PAGE");
    const unsigned system = host::system_code_page();
    unsigned page = 437;
    if (option != nullptr && !code_page_named(option, page))
        unsupported(option, " from --code-page");
    if (option == nullptr && variable != nullptr && !code_page_named(variable, page))
        unsupported(variable, " from FMEDIT_CODE_PAGE");
    if (option == nullptr && variable == nullptr && system != 0) {
        message number;
        number.number(system, 10, 1);
        if (!code_page_named(number.text, page))
            unsupported(number.text, " of this system");
    }
    return page;
}

} // namespace

// The options come before, after or among the records' names; "--" ends
// them, for a record whose name starts with "-".  The names are gathered
// in argv's own room, in their order, over the options already read.  An option fmedit does not know, or
// one without its value, is refused with the usage text; --help and
// --version answer on standard output, and the run ends there.
command_line read_command_line(int argc, char** argv, const convert::program& p) noexcept
{
    const char* option = nullptr;
    const char* resume = nullptr;
    int names = 0;
    bool options = true, conflict = false, show = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        constexpr const char code_page_option[] = "--code-page";
        constexpr std::size_t length = sizeof code_page_option - 1;
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && std::strlen(a) > length + 1 && std::memcmp(a, code_page_option, length) == 0 &&
                   a[length] == '=') {
            option = a + length + 1;
        } else if (options && std::strcmp(a, code_page_option) == 0 && i + 1 < argc) {
            option = argv[++i];
        } else if (options && std::strcmp(a, "--conflict") == 0) {
            conflict = true;
        } else if (options && std::strcmp(a, "--show") == 0) {
            show = true;
        } else if (options && std::strcmp(a, "--resume") == 0 && i + 1 < argc) {
            resume = argv[++i];
        } else if (options && std::strcmp(a, "--resume") == 0) {
            say_line({"Option --resume needs the text of a kept edit"});
            convert::refuse_command_line(p);
        } else if (options && (std::strcmp(a, "--help") == 0 || slash_help(a))) {
            convert::write_usage(textstream::cout, p);
            textstream::exit(0);
        } else if (options && std::strcmp(a, "--version") == 0) {
            convert::write_version(textstream::cout, p);
            textstream::exit(0);
        } else if (options && (std::strcmp(a, code_page_option) == 0 || std::strcmp(a, "--code-page=") == 0)) {
            say_line({"Option ", code_page_option, " needs a code page"});
            convert::refuse_command_line(p);
        } else if (options && a[0] == '-' && a[1] != '\0') {
            say_line({"Unknown option ", a});
            convert::refuse_command_line(p);
        } else {
            argv[1 + names++] = argv[i];
        }
    }
    if (names == 0 || (resume != nullptr && names != 1))
        convert::refuse_command_line(p);
    return {const_cast<const char**>(argv + 1), static_cast<std::size_t>(names), chosen_code_page(option), conflict,
            show, resume, option != nullptr || host::variable("FMEDIT_CODE_PAGE") != nullptr};
}

} // namespace edit
