// git's packet lines, as its long-running filter protocol frames every
// message: four hexadecimal digits of the length, the four included, then
// the data; "0000", a flush packet, ends a list.
#pragma once

#include "host/files.hpp"

#include <cstddef>

namespace filter {

// The most data one packet carries.
inline constexpr std::size_t packet_data = 65516;

class packets {
public:
    packets(std::intptr_t in, std::intptr_t out) noexcept : in_(in), out_(out) {}
    ~packets();
    packets(const packets&) = delete;
    packets& operator=(const packets&) = delete;

    // What the next packet was: data (its bytes in data(), size()), a
    // flush packet, the end of the input where a packet would begin, or a
    // packet that is none (a length that cannot be, or input that ends
    // inside a packet, or cannot be read).
    enum class got { data, flush, end, bad };
    got read() noexcept;
    const unsigned char* data() const noexcept { return packet_; }
    std::size_t size() const noexcept { return size_; }

    // The data of the last packet read as one line of text, its LF left
    // out, asked once a packet: nullptr where it held a NUL.
    const char* line() noexcept;

    // Puts one packet of n bytes (packet_data at most), or a flush packet,
    // in the output; send() writes what was put.  False once a write
    // failed.
    bool put(const void* data, std::size_t n) noexcept;
    bool put_line(const char* text) noexcept;
    bool put_flush() noexcept;
    bool send() noexcept;

private:
    long refill() noexcept;
    bool fill(unsigned char* to, std::size_t n) noexcept;
    bool out(const void* data, std::size_t n) noexcept;

    host::file in_, out_;
    unsigned char packet_[packet_data + 1];
    std::size_t size_ = 0;
    unsigned char block_[16384];
    std::size_t start_ = 0, end_ = 0;
    unsigned char sent_[65536];
    std::size_t queued_ = 0;
    bool failed_ = false;
};

} // namespace filter
