// The state that every stream of this layer keeps, and the open modes.
#pragma once

#include "textstream/filebuf.hpp"

namespace textstream {
inline namespace TEXTSTREAM_WAY {

class ios {
public:
    // State bits; a stream with none of them set is good.
    enum : int {
        goodbit = 0x00,
        eofbit = 0x01,   // a read found no further input
        failbit = 0x02,  // an operation did not deliver
        badbit = 0x04,   // an open failed, or the file did not take or give bytes
        hardfail = 0x80, // an unrecoverable stream error
    };

    // Open-mode bits; without binary a file is opened in text mode.
    enum : int {
        in = 0x01,
        out = 0x02,
        ate = 0x04,
        trunc = 0x10,
        nocreate = 0x20,
        noreplace = 0x40,
        binary = 0x80,
    };

    ios(const ios&) = delete;
    ios& operator=(const ios&) = delete;

    // A stream tests false once an operation failed; the end of the input
    // alone does not make it false.
    explicit operator bool() const noexcept { return (state_ & (failbit | badbit | hardfail)) == 0; }
    bool operator!() const noexcept { return (state_ & (failbit | badbit | hardfail)) != 0; }

    int rdstate() const noexcept { return state_; }
    void clear(int state = goodbit) noexcept { state_ = state; }
    void setstate(int bits) noexcept { state_ |= bits; }
    bool good() const noexcept { return state_ == goodbit; }
    bool eof() const noexcept { return (state_ & eofbit) != 0; }
    bool fail() const noexcept { return (state_ & (failbit | badbit | hardfail)) != 0; }
    bool bad() const noexcept { return (state_ & (badbit | hardfail)) != 0; }

    filebuf* rdbuf() noexcept { return &buf_; }
    const filebuf* rdbuf() const noexcept { return &buf_; }

protected:
    constexpr ios() noexcept = default;
    constexpr explicit ios(filebuf::console which) noexcept : buf_(which) {}
    ~ios() = default;

    filebuf buf_;
    int state_ = goodbit;
};

} // namespace TEXTSTREAM_WAY
} // namespace textstream
