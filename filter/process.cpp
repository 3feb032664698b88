#include "filter/process.hpp"

#include "edit/say.hpp"
#include "filter/packets.hpp"
#include "filter/texts.hpp"

#include <cstring>

namespace filter {

namespace {

using edit::say_line;

int broken(const char* what) noexcept
{
    say_line({"git's filter protocol was not kept: ", what});
    return 255;
}

// Reads text lines until a flush packet, each through take, which says
// whether it may stand; false at anything else.
template <class Take>
bool read_list(packets& io, Take take) noexcept
{
    for (;;) {
        const packets::got g = io.read();
        if (g == packets::got::flush)
            return true;
        const char* line = g == packets::got::data ? io.line() : nullptr;
        if (line == nullptr || !take(line))
            return false;
    }
}

// The answer to one file: its status, and its content where it succeeded,
// in packets of the most they hold, then an empty list, which keeps the
// status as it stands.
bool answer(packets& io, const bytes* content) noexcept
{
    if (content == nullptr)
        return io.put_line("status=error") && io.put_flush() && io.send();
    bool ok = io.put_line("status=success") && io.put_flush();
    for (std::size_t at = 0; ok && at < content->size(); at += packet_data) {
        const std::size_t n = content->size() - at < packet_data ? content->size() - at : packet_data;
        ok = io.put(content->data() + at, n);
    }
    return ok && io.put_flush() && io.put_flush() && io.send();
}

} // namespace

// The handshake names the client and the version; the capabilities
// asked for are answered with clean and smudge, those of them that git
// offers.  Then each file comes as its command and path, and other keys
// that are not needed, then its content.
int serve(const edit::code_page* letters, unsigned page) noexcept
{
    static packets io(host::std_input(), host::std_output());
    bool two = false;
    const char* hello = io.read() == packets::got::data ? io.line() : nullptr;
    if (hello == nullptr || std::strcmp(hello, "git-filter-client") != 0)
        return broken("no git-filter-client");
    if (!read_list(io, [&](const char* line) { return two = two || std::strcmp(line, "version=2") == 0, true; }) || !two)
        return broken("no version=2");
    if (!io.put_line("git-filter-server") || !io.put_line("version=2") || !io.put_flush() || !io.send())
        return 255;
    bool can_clean = false, can_smudge = false;
    if (!read_list(io, [&](const char* line) {
            can_clean = can_clean || std::strcmp(line, "capability=clean") == 0;
            can_smudge = can_smudge || std::strcmp(line, "capability=smudge") == 0;
            return std::strncmp(line, "capability=", 11) == 0;
        }))
        return broken("no list of capabilities");
    if ((can_clean && !io.put_line("capability=clean")) || (can_smudge && !io.put_line("capability=smudge")) ||
        !io.put_flush() || !io.send())
        return 255;
    static char command[16], path[packet_data + 1];
    static bytes given, made;
    for (;;) {
        const packets::got first = io.read();
        if (first == packets::got::end)
            return 0;
        command[0] = path[0] = '\0';
        const auto key = [&](const char* line) {
            if (std::strncmp(line, "command=", 8) == 0 && std::strlen(line + 8) < sizeof command)
                std::strcpy(command, line + 8);
            else if (std::strncmp(line, "pathname=", 9) == 0)
                std::strcpy(path, line + 9);
            return true;
        };
        const char* line = first == packets::got::data ? io.line() : nullptr;
        if (line == nullptr || !key(line) || !read_list(io, key))
            return broken("a file's command and path are not a list of keys");
        given.clear();
        made.clear();
        for (packets::got g; (g = io.read()) != packets::got::flush;) {
            if (g != packets::got::data)
                return broken("a file's content does not end with a flush packet");
            if (!given.put(io.data(), io.size()))
                return broken("a file larger than memory");
        }
        refusal why;
        const bool cleaning = can_clean && std::strcmp(command, "clean") == 0;
        const bool smudging = can_smudge && std::strcmp(command, "smudge") == 0;
        bool ok = cleaning || smudging;
        if (cleaning)
            ok = clean(given.data(), given.size(), letters, made, why);
        else if (smudging)
            ok = smudge(given.data(), given.size(), letters, made, why);
        if (!ok && (cleaning || smudging))
            say_refusal(why, path, page);
        else if (!ok)
            say_line({"git asked for ", command, " of record file ", path, ", which fmedit does not do"});
        if (!answer(io, ok ? &made : nullptr))
            return 255;
    }
}

} // namespace filter
