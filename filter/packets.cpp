/*
 * Frames and unframes length-prefixed packets over one input and one output handle. Reading goes
 * through a block buffer that refill() loads and fill() drains, so a packet may begin in one block
 * and end in another; the last packet's data stays in place until the next read(). Writing gathers
 * packets in a second buffer, which reaches the output when it lacks room or when send() is
 * called, so a caller waiting for a reply must send() first.
 */
#include "filter/packets.hpp"

#include <cstring>

namespace filter {

packets::~packets()
{
    in_.release();
    out_.release();
}

// The input is read a block at a time, as the pipe gives it: the count
// of bytes read, 0 at its end, negative where it cannot be read.
long packets::refill() noexcept
{
    const long n = host::read(in_, block_, sizeof block_);
    start_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n;
}

bool packets::fill(unsigned char* to, std::size_t n) noexcept
{
    while (n > 0) {
        // A short read is no error: the loop goes on until n bytes are copied. On false, part of
        // them may already be in to.
        if (start_ == end_ && refill() <= 0)
            return false;
        const std::size_t k = end_ - start_ < n ? end_ - start_ : n;
        std::memcpy(to, block_ + start_, k);
        start_ += k;
        to += k;
        n -= k;
    }
    return true;
}

packets::got packets::read() noexcept
{
    unsigned char head[4];
    size_ = 0;
    // Input that ends here ends between packets and gives end; once a byte of the length is there,
    // running out gives bad.
    if (start_ == end_) {
        const long n = refill();
        if (n <= 0)
            return n == 0 ? got::end : got::bad;
    }
    if (!fill(head, 4))
        return got::bad;
    std::size_t length = 0;
    for (unsigned char c : head) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return got::bad;
        length = length * 16 + static_cast<std::size_t>(digit);
    }
    if (length == 0)
        return got::flush;
    // "0009" means 5 bytes of data; 1 to 4 are refused, as is anything above 65520.
    if (length <= 4 || length - 4 > packet_data || !fill(packet_, length - 4))
        return got::bad;
    size_ = length - 4;
    return got::data;
}

const char* packets::line() noexcept
{
    // Since the LF is overwritten with a NUL, a second call on that packet would return nullptr.
    // The spare byte of packet_ takes the NUL when a full packet has no LF.
    const std::size_t n = size_ > 0 && packet_[size_ - 1] == '\n' ? size_ - 1 : size_;
    if (std::memchr(packet_, '\0', n) != nullptr)
        return nullptr;
    packet_[n] = '\0';
    return reinterpret_cast<const char*>(packet_);
}

bool packets::out(const void* data, std::size_t n) noexcept
{
    // The subtraction cannot wrap, as queued_ never exceeds the buffer. A piece of at most
    // packet_data bytes fits once the buffer is emptied.
    if (sizeof sent_ - queued_ < n && !send())
        return false;
    std::memcpy(sent_ + queued_, data, n);
    queued_ += n;
    return !failed_;
}

bool packets::put(const void* data, std::size_t n) noexcept
{
    const std::size_t length = n + 4;
    const char head[] = {"0123456789abcdef"[length >> 12 & 15], "0123456789abcdef"[length >> 8 & 15],
                         "0123456789abcdef"[length >> 4 & 15], "0123456789abcdef"[length & 15]};
    return out(head, 4) && out(data, n);
}

bool packets::put_line(const char* text) noexcept
{
    unsigned char line[256];
    const std::size_t n = std::strlen(text);
    // Text above 255 bytes is refused before anything is queued, and failed_ stays as it was.
    if (n + 1 > sizeof line)
        return false;
    std::memcpy(line, text, n);
    line[n] = '\n';
    return put(line, n + 1);
}

bool packets::put_flush() noexcept
{
    return out("0000", 4);
}

bool packets::send() noexcept
{
    // A short write counts as failure, and failure is lasting: later calls write nothing but still
    // empty the queue.
    if (queued_ > 0 && !failed_)
        failed_ = host::write(out_, sent_, queued_) != static_cast<long>(queued_);
    queued_ = 0;
    return !failed_;
}

} // namespace filter
