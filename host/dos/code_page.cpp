// DOS converts nothing: its editors show and save the code page itself.
#include "host/code_page.hpp"

namespace host {

const char* editor_charset() noexcept
{
    return nullptr;
}

bool converts_letters() noexcept
{
    return false;
}

bool text_mark() noexcept
{
    return false;
}

bool charset_characters(const char*, char32_t (&)[256]) noexcept
{
    return false;
}

unsigned system_code_page() noexcept
{
    return 0;
}

bool code_page_characters(unsigned, char32_t (&)[256]) noexcept
{
    return false;
}

} // namespace host
