// A record as the repository keeps it, both ways: the first byte of the
// input picks the code page (437, 850, 866 or none), the rest is both a
// text and a record.  A text that becomes a record comes back from it byte
// for byte, and so does a record that becomes a text; a refusal names a
// line within the input.
#include "filter/texts.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const edit::code_page* page(unsigned char pick) noexcept
{
    static edit::code_page pages[3];
    static bool loaded[3];
    static const unsigned numbers[3] = {437, 850, 866};
    const unsigned k = pick % 4;
    if (k == 3)
        return nullptr;
    if (!loaded[k]) {
        if (!pages[k].load(numbers[k]))
            std::abort();
        loaded[k] = true;
    }
    return &pages[k];
}

void check(bool ok) noexcept
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const edit::code_page* letters = page(data[0]);
    const unsigned char* p = data + 1;
    const std::size_t n = size - 1;
    filter::refusal why;
    filter::bytes record, text, again;
    if (filter::smudge(p, n, letters, record, why)) {
        check(filter::clean(record.data(), record.size(), letters, again, why));
        check(again.size() == n && (n == 0 || std::memcmp(again.data(), p, n) == 0));
    } else {
        check(why.line <= n + 1);
    }
    again.clear();
    if (filter::clean(p, n, letters, text, why)) {
        check(filter::smudge(text.data(), text.size(), letters, again, why));
        check(again.size() == n && (n == 0 || std::memcmp(again.data(), p, n) == 0));
    }
    return 0;
}
