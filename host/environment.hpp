// The environment the run was started with.
#pragma once

namespace host {

// A variable of the environment as UTF-8, held until the process ends, or
// nullptr when it is unset or empty.
const char* variable(const char* name) noexcept;

} // namespace host
