// The standard channels, and the end of the process.
#pragma once

#include "textstream/stream.hpp"

namespace textstream {
inline namespace TEXTSTREAM_WAY {

// Standard output, written out after every insertion when it is a console
// and otherwise when its buffer fills and at the end of the process.
extern ostream cout;

// Standard error, written out after every insertion.
extern ostream cerr;

// Ends the process with the given status; what cout holds is written out.
[[noreturn]] void exit(int status) noexcept;

} // namespace TEXTSTREAM_WAY
} // namespace textstream
