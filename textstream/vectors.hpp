// Which way the copy and the text rules find the bytes that matter: with
// SSE2, sixteen bytes a step, where the target has it (every x86-64) and
// the build does not ask for the plain way (FMCONVERT_NO_VECTORS); else a
// scan with the string instructions of the i386, or a loop.
#pragma once

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(FMCONVERT_NO_VECTORS)
#include <emmintrin.h>
#define TEXTSTREAM_SSE2 1
#else
#include "textstream/i386/strings.hpp"
#endif
