// The environment over POSIX.
#include "host/environment.hpp"

#include <cstdlib>

namespace host {

const char* variable(const char* name) noexcept
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace host
