// The two byte rules of a DOS text file, applied a block at a time.
#pragma once

#include <cstddef>

namespace textstream {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char EOF_MARK = 0x1A;

// Copies n bytes from src to dst, leaving out every CR; returns the count
// stored.  dst and src must not overlap, and dst must hold n bytes.
std::size_t drop_cr(unsigned char* dst, const unsigned char* src, std::size_t n) noexcept;

// Copies bytes from src, n at most, to dst, storing every LF as CR LF, and
// stops where the next byte would not fit in room bytes; an LF goes whole or
// not at all.  Returns the count stored and sets taken to the count of
// bytes of src it stands for.  dst and src must not overlap, and dst must
// hold expand_slack bytes past room, which it may use as scratch.
constexpr std::size_t expand_slack = 16;

std::size_t expand_lf(unsigned char* dst, std::size_t room, const unsigned char* src, std::size_t n,
                      std::size_t& taken) noexcept;

} // namespace textstream
