#include "edit/names.hpp"

#include "host/folders.hpp"
#include "host/records.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace edit {

namespace {

// A piece of a name: a whole string, or its first n bytes.
struct piece {
    piece(const char* s) noexcept : p(s), n(std::strlen(s)) {}
    piece(const char* s, std::size_t length) noexcept : p(s), n(length) {}
    const char* p;
    std::size_t n;
};

// Pieces of a name as one name, held until the process ends, or nullptr.
const char* joined(std::initializer_list<piece> pieces) noexcept
{
    std::size_t n = 1;
    for (const piece& part : pieces)
        n += part.n;
    auto* name = static_cast<char*>(std::malloc(n));
    if (name == nullptr)
        return nullptr;
    char* end = name;
    for (const piece& part : pieces)
        end = static_cast<char*>(std::memcpy(end, part.p, part.n)) + part.n;
    *end = '\0';
    return name;
}

// The record's own name as the text's, cut short enough that the folder
// takes it with ".txt" after it, and never inside a UTF-8 character; where
// names are 8.3, the record's name without its extension.
piece text_base(const char* record) noexcept
{
    const char* base = host::base_name(record);
    if (host::eight_three()) {
        const char* dot = std::strchr(base, '.');
        const std::size_t n = dot != nullptr ? static_cast<std::size_t>(dot - base) : std::strlen(base);
        return piece(base, n < 8 ? n : 8);
    }
    constexpr std::size_t longest = 200;
    std::size_t n = std::strlen(base);
    if (n > longest) {
        n = longest;
        while (n > 0 && (static_cast<unsigned char>(base[n]) & 0xC0) == 0x80)
            --n;
    }
    return piece(base, n);
}

} // namespace

// A name that starts with "-" is one that an editor would take for an
// option: such a folder is given as "./-...".  The new record is given a
// short name of the run's own beside the file the record's name reaches,
// so that it is within the host's limit whatever the record's name, and a
// record reached through a symbolic link keeps the link; so is the name
// for the old record on its way out.
bool make_names(names& n, const char* record, const char* folder, const host::file& opened) noexcept
{
    const char separator[] = {host::separator(), '\0'};
    const char dot[] = {'.', host::separator(), '\0'};
    const char* lead = folder[0] == '-' ? dot : "";
    n.record = record;
    n.folder = folder;
    n.text = joined({lead, folder, separator, text_base(record), host::eight_three() ? ".TXT" : ".txt"});
    n.shown = joined({lead, folder, separator, "shown.rec"});
    n.joined = joined({lead, folder, separator, "edited.rec"});
    n.settings = joined({lead, folder, separator, "shown.cp"});
    n.again = joined({lead, folder, separator, "shown.new"});
    n.theirs = joined({lead, folder, separator, "theirs.rec"});
    n.merged = joined({lead, folder, separator, "merged.rec"});
    n.spare = joined({lead, folder, separator, "spare.rec"});
    n.holder = joined({lead, folder, separator, "held"});
    n.target = host::final_name(record);
    if (n.target == nullptr)
        return false;
    const std::size_t folder_length = static_cast<std::size_t>(host::base_name(n.target) - n.target);
    n.fresh = joined({piece(n.target, folder_length), host::base_name(folder), ".new"});
    n.aside = joined({piece(n.target, folder_length), host::base_name(folder), ".old"});
    n.full = host::full_name(opened, record);
    host::identity id;
    n.mark = host::identify(opened, id) ? joined({id.mark}) : nullptr;
    return n.text != nullptr && n.shown != nullptr && n.joined != nullptr && n.settings != nullptr &&
           n.again != nullptr && n.theirs != nullptr && n.merged != nullptr && n.spare != nullptr && n.holder != nullptr && n.fresh != nullptr && n.aside != nullptr;
}

// In the reverse order of their making: memory is given back from the end
// of what was taken on DOS.
void forget_names(names& n, bool text_too) noexcept
{
    for (const char** name : {&n.mark, &n.full, &n.aside, &n.fresh, &n.target, &n.holder, &n.spare, &n.merged, &n.theirs, &n.again, &n.settings, &n.joined, &n.shown}) {
        if (*name != n.record)
            std::free(const_cast<char*>(*name));
        *name = nullptr;
    }
    if (!text_too)
        return;
    std::free(const_cast<char*>(n.text));
    std::free(const_cast<char*>(n.folder));
    n.text = n.folder = nullptr;
}

} // namespace edit
