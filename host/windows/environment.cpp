// The environment over Win32, as UTF-8.
#include "host/environment.hpp"
#include "host/windows/wide_names.hpp"

#include <cstdlib>

namespace host {

using namespace win32;

const char* variable(const char* name) noexcept
{
    wchar_t* w = widen(name);
    const DWORD n = w == nullptr ? 0 : ::GetEnvironmentVariableW(w, nullptr, 0);
    // n is 0 for an unset variable and 1 for an empty one, so both return null.
    auto* value = n <= 1 ? nullptr : static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    const char* found = nullptr;
    // For "abc" n is 4 and this call returns 3; a length changed between the calls gives null.
    if (value != nullptr && ::GetEnvironmentVariableW(w, value, n) + 1 == n)
        found = narrow(value);
    std::free(value);
    std::free(w);
    return found;
}

} // namespace host
