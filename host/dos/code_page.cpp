// DOS converts nothing: its editors show and save the code page itself.
#include "host/code_page.hpp"

namespace host {

bool editor_utf8() noexcept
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
