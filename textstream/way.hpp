// Which way the copy and the text rules find the bytes that matter: with
// the vector registers where the build may use them, else a scan with the
// string instructions of the i386, or a loop.
#pragma once

#include "vectors/x86.hpp"

#ifndef VECTORS_SSE2
#include "textstream/i386/strings.hpp"
#endif

// The way a unit of the stream layer is built names the namespace of its
// types, whose layout follows from it (the room a step of the copy may run
// past a buffer): units built another way fail to link together, rather
// than share one type of two layouts.
#if defined(VECTORS_AVX2)
#define TEXTSTREAM_WAY with_avx2
#elif defined(VECTORS_SSE2)
#define TEXTSTREAM_WAY with_sse2
#else
#define TEXTSTREAM_WAY plain
#endif

